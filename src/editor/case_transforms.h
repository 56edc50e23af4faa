#pragma once

#include <QString>
#include <QTextCursor>

namespace qv {

enum class CaseTransform { Upper, Lower, Title, Sentence, TabsToSpaces };

// Every letter that starts the text or follows a non-letter is upper-cased,
// every other letter lower-cased.
QString to_title_case(const QString& text);
// Each piece between ".", "!" or "?" followed by whitespace starts with an
// upper-case character; the rest of the piece is lower-cased.
QString to_sentence_case(const QString& text);
QString tabs_to_spaces(const QString& text);
QString apply_case_transform(CaseTransform kind, const QString& text);

// Replaces the selection's text by its transformed form in one edit block.
// Paragraph breaks stay and each run keeps its own character format. Returns
// false without a selection.
bool transform_selection(QTextCursor cursor, CaseTransform kind);

} // namespace qv
