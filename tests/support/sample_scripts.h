#pragma once

#include <QString>

namespace qvtest {

// A plain script of numbered paragraphs, "Paragraph {i} {words}", one per
// line: long enough to scroll, each line findable by its number.
QString
long_script(int paragraphs,
            const QString& words = QStringLiteral("tells the story of the day in plain words."));

} // namespace qvtest
