#pragma once

#include <QString>
#include <QTextCursor>

class QTextDocument;

namespace qv {

// The next occurrence of `text` after `from` (selected), wrapping once to the
// start of the document; a null cursor when there is none.
QTextCursor find_with_wrap(QTextDocument* doc, const QString& text, const QTextCursor& from,
                           bool match_case);

// Whether `selected` is `text` under the case rule.
bool same_text(const QString& selected, const QString& text, bool match_case);

// Replaces every occurrence of `text` from the start of the document, as
// one edit block (one undo step). The search goes on after each inserted
// replacement, so a replacement holding the text is not searched again.
// Returns how many were replaced.
int replace_all_in(QTextDocument* doc, const QString& text, const QString& replacement,
                   bool match_case);

} // namespace qv
