/*
 * Changes the letter case or the tabs of a string, and does the same to an editor selection
 * without losing its formatting. transform_selection splits the selection into format runs, gets
 * the new text through apply_case_transform, and puts each changed run back with its own format
 * inside one edit block. The string functions touch no editor state and can be used alone.
 */
#include "editor/case_transforms.h"

#include "editor/text_runs.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

namespace qv {

QString to_title_case(const QString& text) {
    QString out = text;
    bool after_letter = false;
    for (QChar& ch : out) {
        if (ch.isLetter()) {
            ch = after_letter ? ch.toLower() : ch.toUpper();
            after_letter = true;
        } else {
            after_letter = false;
        }
    }
    return out;
}

QString to_sentence_case(const QString& text) {
    // Paragraph separators (U+2029) count as whitespace.
    static const QRegularExpression separator(QStringLiteral("[.!?][\\s\\x{2029}]+"));
    QString out = text;
    // Works on the piece [from, to); the separators between pieces stay as they are. In "HI. yOU"
    // the separator covers 2 to 4, so the pieces 0 to 2 and 4 to 7 give "Hi. You".
    auto fix_piece = [&out](int from, int to) {
        for (int i = from; i < to; ++i) {
            out[i] = i == from ? out[i].toUpper() : out[i].toLower();
        }
    };
    int piece_start = 0;
    auto it = separator.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        fix_piece(piece_start, m.capturedStart());
        piece_start = m.capturedEnd();
    }
    fix_piece(piece_start, out.size());
    return out;
}

QString tabs_to_spaces(const QString& text) {
    QString out = text;
    return out.replace(QLatin1Char('\t'), QStringLiteral("    "));
}

QString apply_case_transform(CaseTransform kind, const QString& text) {
    switch (kind) {
    case CaseTransform::Upper:
        return text.toUpper();
    case CaseTransform::Lower:
        return text.toLower();
    case CaseTransform::Title:
        return to_title_case(text);
    case CaseTransform::Sentence:
        return to_sentence_case(text);
    case CaseTransform::TabsToSpaces:
        return tabs_to_spaces(text);
    }
    return text;
}

bool transform_selection(QTextCursor cursor, CaseTransform kind) {
    if (cursor.isNull() || !cursor.hasSelection()) {
        return false;
    }
    QTextDocument* doc = cursor.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();

    const QList<FormatRun> runs = format_runs(doc, start, end);

    // Title and sentence case look across runs and map one character to one,
    // so they are computed on the whole selection and cut back into runs; the
    // others work run by run, where the length may change.
    const bool whole = kind == CaseTransform::Title || kind == CaseTransform::Sentence;
    const QString original = cursor.selectedText();
    const QString transformed = whole ? apply_case_transform(kind, original) : QString();

    cursor.beginEditBlock();
    // Back to front, because a replacement may change the length: "ß" upper-cased becomes "SS",
    // which shifts the runs after it but not those still to be done.
    for (int i = runs.size() - 1; i >= 0; --i) {
        const FormatRun& run = runs[i];
        const int len = run.to - run.from;
        // Run positions count from the document's start, the selected text from the selection's: a
        // run at 12 in a selection from 10 begins at index 2.
        const QString old_text = original.mid(run.from - start, len);
        const QString new_text = whole ? transformed.mid(run.from - start, len)
                                       : apply_case_transform(kind, old_text);
        // An unchanged run is left alone, so it adds nothing to the undo step.
        if (new_text == old_text) {
            continue;
        }
        cursor.setPosition(run.from);
        cursor.setPosition(run.to, QTextCursor::KeepAnchor);
        cursor.insertText(new_text, run.format);
    }
    cursor.endEditBlock();
    return true;
}

} // namespace qv
