/*
 * Finds and replaces text through QTextDocument::find(), which looks inside one paragraph at a
 * time, so a match never spans two.
 */
#include "find/text_search.h"

#include <QTextDocument>

namespace qv {

namespace {
QTextDocument::FindFlags flags_for(bool match_case) {
    return match_case ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
}
} // namespace

QTextCursor find_with_wrap(QTextDocument* doc, const QString& text, const QTextCursor& from,
                           bool match_case) {
    if (!doc || text.isEmpty()) {
        return QTextCursor();
    }
    QTextCursor hit = doc->find(text, from, flags_for(match_case));
    if (hit.isNull()) {
        // The second pass covers the whole document, so a sole occurrence that is already selected
        // is found again.
        hit = doc->find(text, QTextCursor(doc), flags_for(match_case));
    }
    return hit;
}

bool same_text(const QString& selected, const QString& text, bool match_case) {
    return selected.compare(text, match_case ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

int replace_all_in(QTextDocument* doc, const QString& text, const QString& replacement,
                   bool match_case) {
    if (!doc || text.isEmpty()) {
        return 0;
    }
    int count = 0;
    QTextCursor block(doc);
    block.beginEditBlock();
    QTextCursor at(doc);
    // Going on after each insertion lets the loop end: "a" to "aa" turns "aba" into "aabaa" with a
    // count of 2. Removing "ab" from "aabb" leaves "ab", as the joined text is not searched again.
    for (;;) {
        QTextCursor hit = doc->find(text, at, flags_for(match_case));
        if (hit.isNull()) {
            break;
        }
        hit.insertText(replacement);
        ++count;
        // The cursor now sits after the replacement: the next search starts there.
        at = hit;
    }
    block.endEditBlock();
    return count;
}

} // namespace qv
