/*
 * Walks the text blocks that meet the range and trims each fragment to it; the separators between
 * paragraphs belong to no fragment, so no run covers them.
 */
#include "editor/text_runs.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace qv {

QList<FormatRun> format_runs(const QTextDocument* doc, int start, int end) {
    QList<FormatRun> runs;
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // With start 5 and end 8, a fragment at 3 of length 4 gives the run [5, 7).
            const int from = std::max(f.position(), start);
            const int to = std::min(f.position() + f.length(), end);
            if (to > from) {
                runs.append({from, to, f.charFormat()});
            }
        }
    }
    return runs;
}

} // namespace qv
