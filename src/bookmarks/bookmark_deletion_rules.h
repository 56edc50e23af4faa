#pragma once

#include <QList>
#include <QString>

#include <utility>

class QTextDocument;

namespace qv {

// Sentence around position p of a plain text (paragraph ends as line feeds):
// from just after the previous boundary (U+2029, line feed, "!", ".", "?")
// to just after the next one at or after p, each end moved forward past
// spaces and tabs. p is clamped to the text first.
std::pair<int, int> sentence_bounds(const QString& text, int p);

// True when deleting [start, end) removes the whole paragraph that holds p
// (its closing separator may stay).
bool paragraph_deleted(const QTextDocument* doc, int p, int start, int end);

// True when deleting [start, end) removes the whole sentence that holds p.
bool sentence_deleted(const QString& text, int p, int start, int end);

// Indices (ascending) of the positions in [start, end) whose paragraph or
// sentence the deletion of that range removes whole. The ends may come in
// either order. Bookmarks in partly deleted sentences of partly deleted
// paragraphs are not listed: the position tracking handles them.
QList<int> bookmarks_removed_by_deletion(const QTextDocument* doc, const QList<int>& positions,
                                         int start, int end);

} // namespace qv
