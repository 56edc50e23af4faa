#pragma once

#include <QImage>
#include <QString>

namespace qvtest {

// "" when the two pictures match, else how many pixels differ and where
// the first one is. A pixel matches when each of its colour channels is
// within `rounding` of the other's: antialiased edges drawn through a
// mirroring may round a step or two apart, text and background do not.
QString image_difference(const QImage& actual, const QImage& expected, int rounding = 2);

} // namespace qvtest
