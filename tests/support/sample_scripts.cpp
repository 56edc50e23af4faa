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

QString numbered_items_script(int chars) {
    QStringList items;
    int total = 0;
    for (int i = 1; total < chars; ++i) {
        QString text = QStringLiteral("Item %1.").arg(i, 4, 10, QLatin1Char('0'));
        while (text.size() < 400) {
            text += QStringLiteral(" The speaker reads line after line of item %1 at an even pace.")
                        .arg(i);
        }
        total += text.size() + 1;
        items << text;
    }
    return items.join(QLatin1Char('\n'));
}

} // namespace qvtest
