#pragma once

#include <QRect>
#include <QString>

class QSettings;

namespace qv {

// The prompt's values that PromptState shares and the store keeps; each
// reads and writes its own keys.

// Where the reading line sits on the prompt and how it is drawn. The percent
// rectangle survives window resizes; the pixel rectangle is its placement on
// the prompt window as it is now.
struct Eyeline {
    bool focus = true;
    QString shape = QStringLiteral("play_left");
    int marker_scale = 100;
    double center_x_percent = 50;
    double y_slider_value = 50;
    double width_percent = 50;
    double height_percent = 50;
    QRect rect;
    QString color = QStringLiteral("#00FF7F");
    int alpha = 255;

    bool operator==(const Eyeline& o) const {
        return focus == o.focus && shape == o.shape && marker_scale == o.marker_scale &&
               center_x_percent == o.center_x_percent && y_slider_value == o.y_slider_value &&
               width_percent == o.width_percent && height_percent == o.height_percent &&
               rect == o.rect && color == o.color && alpha == o.alpha;
    }
    bool operator!=(const Eyeline& o) const { return !(*this == o); }

    // What the store keeps of it: on/off, the indicator's shape and size,
    // and the transparency (255 - alpha). read_settings takes those onto
    // this value and leaves the rest; a missing or unreadable entry gives
    // the default.
    void read_settings(QSettings& settings);
    void write_settings(QSettings& settings) const;
};

// Left and right text margins of the prompt views, in pixels.
struct Margins {
    int left = 0;
    int right = 0;
    bool operator==(const Margins& o) const { return left == o.left && right == o.right; }
    bool operator!=(const Margins& o) const { return !(*this == o); }

    static Margins from_settings(QSettings& settings);
    void to_settings(QSettings& settings) const;
};

// Mirroring of the prompt on the external monitor.
struct Flips {
    bool vertical = false;
    bool horizontal = false;
    bool operator==(const Flips& o) const {
        return vertical == o.vertical && horizontal == o.horizontal;
    }
    bool operator!=(const Flips& o) const { return !(*this == o); }

    static Flips from_settings(QSettings& settings);
    void to_settings(QSettings& settings) const;
};

// The scroll sensitivity the store keeps (5 when absent).
int scroll_sensitivity_from_settings(QSettings& settings);
void scroll_sensitivity_to_settings(QSettings& settings, int sensitivity);

} // namespace qv
