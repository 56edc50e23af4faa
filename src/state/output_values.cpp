/*
 * Stores the list of outputs in QSettings, tidies it, and finds the screen an output belongs on.
 * Loading ends in clean_outputs(), so the loaded list has unique, non-empty output and screen
 * names; saving writes the list as given. screen_index_for() then matches an output against the
 * screens by name or by saved geometry.
 */
#include "state/output_values.h"

#include <QSet>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace qv {

namespace {

const QString KEY_ARRAY = QStringLiteral("outputs");
const QString KEY_NAME = QStringLiteral("name");
const QString KEY_SCREEN = QStringLiteral("screen");
const QString KEY_GEOMETRY = QStringLiteral("screen_geometry");
const QString KEY_FLIP_HORIZONTAL = QStringLiteral("flip_horizontal");
const QString KEY_FLIP_VERTICAL = QStringLiteral("flip_vertical");
const QString KEY_EYELINE = QStringLiteral("eyeline");
const QString KEY_PLAY_MARKER = QStringLiteral("play_marker");
const QString KEY_ZOOM = QStringLiteral("zoom");

} // namespace

// The first entry wins when two share a name or a screen. Trimming comes before the comparison, so
// "Left " and "Left" collide. A dropped entry reserves nothing: a later one may still use its name
// or screen.
QList<OutputConfig> clean_outputs(const QList<OutputConfig>& outputs) {
    QList<OutputConfig> clean;
    QSet<QString> names;
    QSet<QString> screens;
    for (OutputConfig o : outputs) {
        o.name = o.name.trimmed();
        o.screen_name = o.screen_name.trimmed();
        // Zero or less clears the zoom rather than being clamped, so the output has no zoom of its
        // own.
        if (o.zoom && *o.zoom <= 0) {
            o.zoom.reset();
        } else if (o.zoom) {
            o.zoom = std::clamp(*o.zoom, OutputConfig::ZOOM_MIN, OutputConfig::ZOOM_MAX);
        }
        if (o.name.isEmpty() || o.screen_name.isEmpty() || names.contains(o.name) ||
            screens.contains(o.screen_name)) {
            continue;
        }
        names.insert(o.name);
        screens.insert(o.screen_name);
        clean << o;
    }
    return clean;
}

QList<OutputConfig> outputs_from_settings(QSettings& s) {
    QList<OutputConfig> out;
    const int n = s.beginReadArray(KEY_ARRAY);
    for (int i = 0; i < n; ++i) {
        s.setArrayIndex(i);
        OutputConfig o;
        o.name = s.value(KEY_NAME).toString();
        o.screen_name = s.value(KEY_SCREEN).toString();
        const QVariant geometry = s.value(KEY_GEOMETRY);
        if (geometry.canConvert<QRect>()) {
            o.screen_geometry = geometry.toRect();
        }
        o.flips.horizontal = s.value(KEY_FLIP_HORIZONTAL, false).toBool();
        o.flips.vertical = s.value(KEY_FLIP_VERTICAL, false).toBool();
        o.eyeline = s.value(KEY_EYELINE, false).toBool();
        o.play_marker = s.value(KEY_PLAY_MARKER, true).toBool();
        bool ok = false;
        const int zoom = s.value(KEY_ZOOM).toInt(&ok);
        // A missing key fails the conversion and leaves the zoom unset, matching
        // outputs_to_settings(), which writes the key only when there is a zoom.
        if (ok) {
            o.zoom = zoom;
        }
        out << o;
    }
    s.endArray();
    return clean_outputs(out);
}

void outputs_to_settings(QSettings& s, const QList<OutputConfig>& outputs) {
    // Without this, entries beyond the end of a shorter new list would stay in the settings, and
    // so would the zoom key of an entry that no longer has one.
    s.remove(KEY_ARRAY);
    s.beginWriteArray(KEY_ARRAY, int(outputs.size()));
    for (int i = 0; i < outputs.size(); ++i) {
        const OutputConfig& o = outputs.at(i);
        s.setArrayIndex(i);
        s.setValue(KEY_NAME, o.name);
        s.setValue(KEY_SCREEN, o.screen_name);
        s.setValue(KEY_GEOMETRY, o.screen_geometry);
        s.setValue(KEY_FLIP_HORIZONTAL, o.flips.horizontal);
        s.setValue(KEY_FLIP_VERTICAL, o.flips.vertical);
        s.setValue(KEY_EYELINE, o.eyeline);
        s.setValue(KEY_PLAY_MARKER, o.play_marker);
        if (o.zoom) {
            s.setValue(KEY_ZOOM, *o.zoom);
        }
    }
    s.endArray();
}

// Returns an index into names, or -1. A match by name wins even when that screen is in taken; only
// the fallback by geometry skips taken ones. With screens A and B, a saved name C and B's
// geometry, the result is 1 unless B is taken.
int screen_index_for(const OutputConfig& output, const QStringList& names,
                     const QList<QRect>& geometries, const QStringList& taken) {
    const int named = int(names.indexOf(output.screen_name));
    if (named >= 0) {
        return named;
    }
    // An empty rectangle identifies no screen, so it must not be compared.
    if (output.screen_geometry.isEmpty()) {
        return -1;
    }
    for (int i = 0; i < names.size() && i < geometries.size(); ++i) {
        if (geometries.at(i) == output.screen_geometry && !taken.contains(names.at(i))) {
            return i;
        }
    }
    return -1;
}

} // namespace qv
