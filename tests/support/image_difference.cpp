/*
 * Compares two pictures pixel by pixel and puts the outcome in one line of text for a test to
 * show. Sizes come first, because the loop reads both pictures at the same coordinates.
 */
#include "support/image_difference.h"

#include <cstdlib>

namespace qvtest {

QString image_difference(const QImage& actual, const QImage& expected, int rounding) {
    if (actual.size() != expected.size()) {
        return QStringLiteral("size %1x%2, expected %3x%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    }
    // One common format lets the channels be compared directly; alpha plays no part.
    const QImage a = actual.convertToFormat(QImage::Format_RGB32);
    const QImage e = expected.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    QString first;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y);
            const QRgb pe = e.pixel(x, y);
            // With rounding 2, a channel of 100 matches 102 but not 103.
            if (std::abs(qRed(pa) - qRed(pe)) > rounding ||
                std::abs(qGreen(pa) - qGreen(pe)) > rounding ||
                std::abs(qBlue(pa) - qBlue(pe)) > rounding) {
                // Only the first mismatch, going row by row, is described; later ones just raise
                // the count.
                if (differing++ == 0) {
                    first = QStringLiteral("at %1,%2: %3, expected %4")
                                .arg(x)
                                .arg(y)
                                .arg(pa, 8, 16)
                                .arg(pe, 8, 16);
                }
            }
        }
    }
    return differing ? QStringLiteral("%1 pixels differ; first %2").arg(differing).arg(first)
                     : QString();
}

} // namespace qvtest
