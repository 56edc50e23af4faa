#pragma once

#include "state/prompt_values.h"

#include <QList>
#include <QRect>
#include <QString>

#include <optional>

class QSettings;

namespace qv {

// One further prompt output beside the main prompt: a screen of its own
// (remembered by name and geometry, so it comes back after a hot-plug) with
// its own flips and its own choice of the eyeline band and the play marker.
struct OutputConfig {
    QString name;
    QString screen_name;
    QRect screen_geometry;
    Flips flips;
    bool eyeline = false;
    bool play_marker = true;
    // The operator's zoom for this output in percent, as the main prompt's
    // zoom is; none: the output fits its screen to the main prompt's lines.
    std::optional<int> zoom;

    static constexpr int ZOOM_MIN = 10;
    static constexpr int ZOOM_MAX = 600;

    bool operator==(const OutputConfig& o) const {
        return name == o.name && screen_name == o.screen_name &&
               screen_geometry == o.screen_geometry && flips == o.flips && eyeline == o.eyeline &&
               play_marker == o.play_marker && zoom == o.zoom;
    }
    bool operator!=(const OutputConfig& o) const { return !(*this == o); }
};

// The list as it may be kept: names trimmed; a zoom brought into
// [ZOOM_MIN, ZOOM_MAX] (none when not above zero); an output without a name or
// without a screen, one whose name repeats an earlier one's, and one naming
// a screen an earlier output already has, are left out (a screen never
// shows two outputs).
QList<OutputConfig> clean_outputs(const QList<OutputConfig>& outputs);

// The store's "outputs" array; what cannot be read is left out, and the
// list comes back cleaned.
QList<OutputConfig> outputs_from_settings(QSettings& settings);
void outputs_to_settings(QSettings& settings, const QList<OutputConfig>& outputs);

// The screen among `names`/`geometries` (same order) an output belongs on:
// the one with its screen's name, else, when no screen has that name, the
// one at exactly its remembered geometry that `taken` does not hold (names
// can change across a replug). -1 when none.
int screen_index_for(const OutputConfig& output, const QStringList& names,
                     const QList<QRect>& geometries, const QStringList& taken);

} // namespace qv
