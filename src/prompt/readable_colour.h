#pragma once

#include <QColor>

namespace qv {

// Contrast of two colours as the WCAG defines it: (L1 + 0.05) / (L2 + 0.05)
// of their relative luminances, lighter over darker; 1 to 21.
double contrast_ratio(const QColor& a, const QColor& b);

// Text on the inverted prompt must stay readable on what is behind it (its
// own highlight, else the black page): a text colour whose contrast with
// the background is below READABLE_CONTRAST becomes black on a light
// background and white on a dark one; a coloured text moves there in
// tenths, keeping its hue as long as it can. A readable colour comes back
// unchanged.
inline constexpr double READABLE_CONTRAST = 4.5;
QColor readable_on(const QColor& text, const QColor& background);

} // namespace qv
