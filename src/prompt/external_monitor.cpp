/*
 * Turns screen lists, rectangles and scale factors into the choices the display code acts on:
 * which screen is external, which zoom to use and where the prompt goes. Nothing is kept between
 * calls, so each result depends only on the arguments. Right and bottom edges are computed as x
 * plus width and y plus height, because QRect::right() and bottom() lie one pixel short of that.
 */
#include "prompt/external_monitor.h"

#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qv {

// Order counts: the same screens listed in another order give an unequal signature. Null entries
// leave no trace.
ScreenSignature screen_signature_of(const QList<QScreen*>& screens) {
    ScreenSignature signature;
    for (QScreen* screen : screens) {
        if (!screen) {
            continue;
        }
        const QRect g = screen->geometry();
        signature.append({screen->name(), g.x(), g.y(), g.width(), g.height()});
    }
    return signature;
}

bool is_video_output_device_name(const QString& name) {
    const QString lower = name.toLower();
    return lower.contains(QLatin1String("blackmagic")) ||
           lower.contains(QLatin1String("decklink")) ||
           lower.contains(QLatin1String("ultrastudio"));
}

int choose_external_screen_index(const QStringList& names, int primary_index) {
    if (names.size() <= 1) {
        return -1;
    }
    const int primary = primary_index >= 0 && primary_index < names.size() ? primary_index : 0;
    // This pass covers the whole list before the fallback starts, so with primary 0 a "DeckLink"
    // at index 2 wins over an ordinary screen at index 1.
    for (int i = 0; i < names.size(); ++i) {
        if (i != primary && is_video_output_device_name(names.at(i))) {
            return i;
        }
    }
    for (int i = 0; i < names.size(); ++i) {
        if (i != primary) {
            return i;
        }
    }
    return -1;
}

double aspect_ratio_of(const QRect& geometry) {
    return double(geometry.width()) / std::max(geometry.height(), 1);
}

int height_for_aspect(int width, double ratio) {
    if (ratio <= 0) {
        return 0;
    }
    return int(width / ratio);
}

std::optional<int> zoom_keeping_scale(std::optional<double> last_scale, double new_factor) {
    // Written as !(x > 0) so that NaN is rejected along with zero and negatives.
    if (!last_scale || !(*last_scale > 0) || !(new_factor > 0)) {
        return std::nullopt;
    }
    // A scale of 1.5 on a factor of 2 gives zoom 75. A tiny factor can overflow to infinity, which
    // is caught before the conversion to int.
    const double zoom = std::round(*last_scale * 100.0 / new_factor);
    if (!std::isfinite(zoom)) {
        return 9999;
    }
    return int(std::clamp(zoom, 1.0, 9999.0));
}

QRect fit_rect_into(const QRect& wanted, const QRect& area) {
    if (!area.isValid()) {
        return wanted;
    }
    // Size comes first because the position limits below depend on it: x 1800 with width 400 in a
    // 1920 wide area at 0 becomes 1520.
    const int w = std::clamp(wanted.width(), 1, area.width());
    const int h = std::clamp(wanted.height(), 1, area.height());
    const int x = std::clamp(wanted.x(), area.x(), area.x() + area.width() - w);
    const int y = std::clamp(wanted.y(), area.y(), area.y() + area.height() - h);
    return QRect(x, y, w, h);
}

QRect prompt_rect_beside_main(const QRect& main_frame, const QSize& editor_row,
                              const QRect& primary_screen) {
    const int x2 = main_frame.x() + main_frame.width();
    const int y2 = main_frame.y();
    const int row_w = editor_row.width() > 0 ? editor_row.width() : main_frame.width();
    const int row_h = editor_row.height() > 0 ? editor_row.height() : main_frame.height() * 2 / 3;
    // Space is counted from coordinate 0, and a frame reaching past the screen's width leaves a
    // width of 0.
    const int max_w = std::max(0, primary_screen.width() - x2);
    const int max_h = std::max(0, primary_screen.height() - y2);
    const int w = std::min(row_w / 2, max_w);
    const int h = std::min(int(row_h * 7.0 / 15.0), max_h);
    return QRect(x2, y2, w, h);
}

std::optional<int> magnetized_prompt_x(const QRect& main_frame, const QRect& prompt_frame,
                                       int max_gap) {
    const int main_left = main_frame.x();
    const int main_right = main_frame.x() + main_frame.width();
    const int prompt_left = prompt_frame.x();
    const int prompt_right = prompt_frame.x() + prompt_frame.width();
    const double main_cx = main_frame.x() + main_frame.width() / 2.0;
    const double prompt_cx = prompt_frame.x() + prompt_frame.width() / 2.0;
    int gap = 0;
    int new_x = 0;
    if (prompt_cx >= main_cx) {
        gap = std::abs(prompt_left - main_right);
        new_x = main_right;
    } else {
        gap = std::abs(main_left - prompt_right);
        new_x = main_left - prompt_frame.width();
    }
    // The gap is absolute, so an overlap counts like a distance. With main spanning 100 to 1100, a
    // prompt at 1250 is 150 away and snaps to 1100.
    if (gap > max_gap) {
        return std::nullopt;
    }
    return new_x;
}

} // namespace qv
