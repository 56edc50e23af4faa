#pragma once

#include <QString>
#include <QTextListFormat>

class QTextDocument;
class QTextEdit;

namespace qv {

// Turns the editor's lists into plain paragraphs that show their numbers or
// bullets as text, in one undo step. Used when a linked document is unlinked,
// so the script keeps looking the same without live list formatting.
class OfflineListFlattener {
public:
    static void flatten(QTextEdit* editor);
    static void flatten(QTextDocument* document);

    // "3. ", "c. ", "iii. " ... for numbered styles; "• " for any other.
    static QString prefix_for(QTextListFormat::Style style, int number);
    static QString alpha_label(int number);
    static QString roman_label(int number);
};

} // namespace qv
