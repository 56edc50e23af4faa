#pragma once

#include <QList>
#include <QTextCharFormat>

class QTextDocument;

namespace qv {

// A stretch of text with one character format.
struct FormatRun {
    int from;
    int to;
    QTextCharFormat format;
};

// The runs of one format that cover [start, end) of a document, in order,
// cut at the range's ends.
QList<FormatRun> format_runs(const QTextDocument* doc, int start, int end);

} // namespace qv
