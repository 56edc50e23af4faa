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

// A show-sized script of speakable prose, at least `chars` characters:
// paragraphs of five sentences, one per line, made from a fixed vocabulary
// in a fixed pseudo-random order, so no stretch of a few words repeats
// often and every word is in the recogniser's English dictionary. The same
// `chars` always gives the same text.
QString spoken_prose_script(int chars);

} // namespace qvtest
