#pragma once

// Internal to the DOCX reader: footnotes and endnotes, numbered in the order
// the text refers to them, as Word numbers them by default (footnotes 1, 2,
// 3 ..., endnotes i, ii, iii ...).

#include <QHash>
#include <QString>

#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace qv::document_roundtrip::docx {

enum class NoteKind { Footnote = 0, Endnote = 1 };

class DocxNotes {
public:
    // The notes of a footnotes or endnotes part; the part must outlive this
    // object. Separators and continuation notices are no notes.
    void load(NoteKind kind, const _xmlDoc* part);

    // The mark a reference to note `id` shows: the note's number, given at
    // its first reference. Empty for a note the part does not hold.
    QString reference(NoteKind kind, const QString& id);

    struct Referenced {
        QString mark;
        const _xmlNode* note;
    };
    // The referenced notes in the order of their first reference.
    const std::vector<Referenced>& referenced() const { return order_; }

    // "i", "iv", "xii": the lower-case Roman numeral of n (1 to 3999).
    static QString roman(int n);

private:
    QHash<QString, const _xmlNode*> notes_[2];
    QHash<QString, QString> marks_[2];
    int count_[2] = {0, 0};
    std::vector<Referenced> order_;
};

} // namespace qv::document_roundtrip::docx
