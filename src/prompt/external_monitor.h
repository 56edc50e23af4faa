#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QScreen;

namespace qv {

// One entry of the screen configuration as the poll compares it.
struct ScreenSignatureEntry {
    QString name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScreenSignatureEntry& o) const {
        return name == o.name && x == o.x && y == o.y && width == o.width && height == o.height;
    }
    bool operator!=(const ScreenSignatureEntry& o) const { return !(*this == o); }
};
using ScreenSignature = QList<ScreenSignatureEntry>;

// The signature of a list of screens, in order.
ScreenSignature screen_signature_of(const QList<QScreen*>& screens);

// True for names of video-output devices (Blackmagic, DeckLink, UltraStudio),
// which are preferred as the external monitor whatever their position.
bool is_video_output_device_name(const QString& name);

// The external monitor among screens named `names`: with more than one
// screen, the first non-primary video-output device, else the first
// non-primary screen. `primary_index` outside the list counts as the first
// screen. Returns the index, or -1 when there is none.
int choose_external_screen_index(const QStringList& names, int primary_index);

// Width to height ratio of an available geometry (height at least 1).
double aspect_ratio_of(const QRect& geometry);

// The height that keeps `ratio` at `width` (integer part).
int height_for_aspect(int width, double ratio);

// The zoom that keeps the effective text scale when the screen-density factor
// changes: last_scale x 100 / factor, to the nearest integer, limited to
// 1..9999. Absent when either value is not positive (the caller then only
// rebuilds).
std::optional<int> zoom_keeping_scale(std::optional<double> last_scale, double new_factor);

// `wanted` with its size limited to `area` and its position moved inside it.
QRect fit_rect_into(const QRect& wanted, const QRect& area);

// Where the prompt goes beside the editor when there are no start-up thirds:
// at the main window frame's top-right corner, half the editor row's width
// and 7/15 of its height, limited to what is left of the primary screen.
// A non-positive editor row size is replaced by the frame's width and two
// thirds of its height.
QRect prompt_rect_beside_main(const QRect& main_frame, const QSize& editor_row,
                              const QRect& primary_screen);

// The x the prompt snaps to when the main window is resized: against the
// main window's right edge when the prompt's centre is at or right of the
// main window's centre, else against its left edge. Absent when the gap is
// more than `max_gap` px (the prompt stays where it is).
std::optional<int> magnetized_prompt_x(const QRect& main_frame, const QRect& prompt_frame,
                                       int max_gap = 200);

} // namespace qv
