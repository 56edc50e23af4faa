#include "documents/document_roundtrip/docx_notes.h"

#include "documents/document_roundtrip/docx_model.h"

#include <libxml/tree.h>

namespace qv::document_roundtrip::docx {

void DocxNotes::load(NoteKind kind, const xmlDoc* part) {
    const xmlNode* root = part ? xmlDocGetRootElement(part) : nullptr;
    const char* element = kind == NoteKind::Footnote ? "footnote" : "endnote";
    for (const xmlNode* c = root ? root->children : nullptr; c; c = c->next) {
        const QString type = attr(c, "type");
        if (is_w(c, element) && (type.isEmpty() || type == QLatin1String("normal"))) {
            notes_[int(kind)].insert(attr(c, "id"), c);
        }
    }
}

QString DocxNotes::reference(NoteKind kind, const QString& id) {
    const int k = int(kind);
    const auto known = marks_[k].constFind(id);
    if (known != marks_[k].constEnd()) {
        return *known;
    }
    const xmlNode* note = notes_[k].value(id);
    if (!note) {
        return QString();
    }
    const int number = ++count_[k];
    const QString mark = kind == NoteKind::Footnote ? QString::number(number) : roman(number);
    marks_[k].insert(id, mark);
    order_.push_back({mark, note});
    return mark;
}

QString DocxNotes::roman(int n) {
    static const std::pair<int, const char*> digits[] = {
        {1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
        {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
    if (n <= 0 || n >= 4000) {
        return QString::number(n);
    }
    QString out;
    for (const auto& [value, text] : digits) {
        while (n >= value) {
            out += QLatin1String(text);
            n -= value;
        }
    }
    return out;
}

} // namespace qv::document_roundtrip::docx
