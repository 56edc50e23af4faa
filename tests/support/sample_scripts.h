#pragma once

#include <QString>

namespace qvtest {

// A plain script of numbered paragraphs, "Paragraph {i} {words}", one per
// line: long enough to scroll, each line findable by its number.
QString
long_script(int paragraphs,
            const QString& words = QStringLiteral("tells the story of the day in plain words."));

// A show-sized script of at least `chars` characters: paragraphs of about
// 400 characters, each starting "Item NNNN." (numbered from 1, four digits),
// so the log's paragraph numbers name the words read.
QString numbered_items_script(int chars);

} // namespace qvtest
