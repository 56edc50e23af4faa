/*
 * Builds the text with paragraph numbers counting from 0, so three paragraphs are numbered 0, 1
 * and 2.
 */
#include "support/sample_scripts.h"

#include <QStringList>

namespace qvtest {

QString long_script(int paragraphs, const QString& words) {
    QStringList lines;
    lines.reserve(paragraphs);
    for (int i = 0; i < paragraphs; ++i) {
        lines << QStringLiteral("Paragraph %1 ").arg(i) + words;
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace qvtest
