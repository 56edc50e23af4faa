/*
 * Translates the prompt's values to and from QSettings entries. Margins and flips are built anew
 * from the store, while the eyeline is updated in place. Readers supply a fallback for an absent
 * key and share their key constants with the writers, so what one saves the other finds.
 */
#include "state/prompt_values.h"

#include "app/settings.h"

#include <QSettings>

#include <algorithm>

namespace qv {

namespace {

// These strings are the stored format: renaming one makes values saved under the old key
// unreachable.
const QString KEY_LEFT_MARGIN = QStringLiteral("prompt_left_margin");
const QString KEY_RIGHT_MARGIN = QStringLiteral("prompt_right_margin");
const QString KEY_FLIP_VERTICAL = QStringLiteral("prompt_flip_vertical");
const QString KEY_FLIP_HORIZONTAL = QStringLiteral("prompt_flip_horizontal");
const QString KEY_EYELINE_ENABLED = QStringLiteral("eyeline/enabled");
const QString KEY_EYELINE_TRANSPARENCY = QStringLiteral("eyeline/transparency");
const QString KEY_EYELINE_SHAPE = QStringLiteral("eyeline/indicator_shape");
const QString KEY_EYELINE_MARKER_SCALE = QStringLiteral("eyeline/play_marker_scale");
const QString KEY_SCROLL_SENSITIVITY = QStringLiteral("scroll_speed_magnitude");

} // namespace

Margins Margins::from_settings(QSettings& s) {
    return {load_persistent_setting(s, KEY_LEFT_MARGIN, 0).toInt(),
            load_persistent_setting(s, KEY_RIGHT_MARGIN, 0).toInt()};
}

void Margins::to_settings(QSettings& s) const {
    s.setValue(KEY_LEFT_MARGIN, left);
    s.setValue(KEY_RIGHT_MARGIN, right);
}

Flips Flips::from_settings(QSettings& s) {
    return {load_persistent_setting(s, KEY_FLIP_VERTICAL, false).toBool(),
            load_persistent_setting(s, KEY_FLIP_HORIZONTAL, false).toBool()};
}

void Flips::to_settings(QSettings& s) const {
    s.setValue(KEY_FLIP_VERTICAL, vertical);
    s.setValue(KEY_FLIP_HORIZONTAL, horizontal);
}

void Eyeline::read_settings(QSettings& s) {
    focus = _coerce_bool(s.value(KEY_EYELINE_ENABLED, true), true);
    int transparency = 0;
    // The reset makes a failed conversion end as alpha 255, fully opaque, whatever the call left
    // in the variable.
    if (!coerce_int(s.value(KEY_EYELINE_TRANSPARENCY, 0), &transparency)) {
        transparency = 0;
    }
    // The store holds the inverse of alpha: 55 gives 200, and an out-of-range 300 gives -45, which
    // is clamped to 0.
    alpha = std::clamp(255 - transparency, 0, 255);
    shape = load_persistent_setting(s, KEY_EYELINE_SHAPE, QStringLiteral("play_left")).toString();
    marker_scale = load_persistent_setting(s, KEY_EYELINE_MARKER_SCALE, 100).toInt();
}

void Eyeline::write_settings(QSettings& s) const {
    s.setValue(KEY_EYELINE_SHAPE, shape);
    s.setValue(KEY_EYELINE_MARKER_SCALE, marker_scale);
    s.setValue(KEY_EYELINE_ENABLED, focus);
    // Clamping first keeps the entry within 0 to 255; alpha 200 is saved as 55 and reads back as
    // 200.
    s.setValue(KEY_EYELINE_TRANSPARENCY, 255 - std::clamp(alpha, 0, 255));
}

int scroll_sensitivity_from_settings(QSettings& s) {
    // The fallback equals the initial scroll_sensitivity_ in PromptState; change both together.
    return s.value(KEY_SCROLL_SENSITIVITY, 5).toInt();
}

void scroll_sensitivity_to_settings(QSettings& s, int sensitivity) {
    s.setValue(KEY_SCROLL_SENSITIVITY, sensitivity);
}

} // namespace qv
