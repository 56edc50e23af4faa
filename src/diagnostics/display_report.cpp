/*
 * Turns a ZoomAspectState into one line of log text, reading nothing but its arguments. Small
 * helpers first format single values and map absent ones to "None"; pairs() then joins names and
 * values into a group, and zoom_aspect_state_line puts four groups in a fixed order: general,
 * prompt, editor, external. No state is kept between calls apart from the constant "None" text.
 */
#include "diagnostics/display_report.h"

#include <QStringList>

#include <cmath>

namespace qv {

namespace {

const QString NONE = QStringLiteral("None");

// A rectangle 1920 wide and 1080 high at the origin becomes "1920x1080@(0,0)"; a negative x or y
// keeps its sign, as on a screen left of the primary one.
QString geometry_text(const std::optional<QRect>& r) {
    if (!r) {
        return NONE;
    }
    return QStringLiteral("%1x%2@(%3,%4)").arg(r->width()).arg(r->height()).arg(r->x()).arg(r->y());
}

QString aspect_text(const std::optional<QRect>& r) {
    if (!r || r->height() == 0) {
        return NONE;
    }
    // The cast avoids integer division. 1920 by 1080 gives 1.77777…, scaled and rounded to 17778,
    // then 1.7778; the 'g' format drops trailing zeros, so 1600 by 1000 prints as "1.6".
    const double ratio = std::round(double(r->width()) / r->height() * 10000.0) / 10000.0;
    return QString::number(ratio, 'g', 10);
}

// 2 gives "2.0" and 1.25 gives "1.25".
QString ratio_text(double dpr) {
    // Whole ratios keep one decimal ("2.0"), as the other log lines write them.
    return dpr == std::floor(dpr) ? QString::number(dpr, 'f', 1) : QString::number(dpr, 'g', 10);
}

QString bool_text(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// Values go in as they are, without quoting, so a screen name that contains ", " or "=" would read
// like further pairs.
QString pairs(const QList<QPair<QString, QString>>& items) {
    QStringList out;
    for (const auto& [name, value] : items) {
        out << name + QLatin1Char('=') + value;
    }
    return out.join(QStringLiteral(", "));
}

// The prefix names the screen itself and starts the three other keys: "prompt_screen" also yields
// prompt_screen_geom, prompt_screen_ar and prompt_screen_dpr. An absent screen still yields all
// four, each as "None", so the set of keys never changes.
QList<QPair<QString, QString>> screen_pairs(const QString& prefix,
                                            const std::optional<ScreenState>& s) {
    const auto geometry = s ? std::optional<QRect>(s->geometry) : std::nullopt;
    return {{prefix, s ? s->name : NONE},
            {prefix + QStringLiteral("_geom"), geometry_text(geometry)},
            {prefix + QStringLiteral("_ar"), aspect_text(geometry)},
            {prefix + QStringLiteral("_dpr"), s ? ratio_text(s->device_pixel_ratio) : NONE}};
}

} // namespace

QString zoom_aspect_state_line(const QString& label, const ZoomAspectState& state) {
    // The second percent sign in "%1%" has no digit after it, so arg() leaves it as text: 200
    // becomes "200%".
    const QString general = pairs(
        {{QStringLiteral("zoom"), QStringLiteral("%1%").arg(state.zoom)},
         {QStringLiteral("mode"), state.prompt_on_external ? QStringLiteral("external")
                                                           : QStringLiteral("laptop_or_single")},
         {QStringLiteral("prompt_on_external"), bool_text(state.prompt_on_external)},
         {QStringLiteral("screens"), QString::number(state.screens)}});

    // A missing prompt line count reads "error", while a missing editor line count below reads
    // "None".
    QList<QPair<QString, QString>> prompt = {
        {QStringLiteral("prompt_lines"),
         state.prompt_lines ? QString::number(*state.prompt_lines) : QStringLiteral("error")},
        {QStringLiteral("prompt_geom"), geometry_text(state.prompt_geometry)},
        {QStringLiteral("prompt_ar"), aspect_text(state.prompt_geometry)}};
    prompt += screen_pairs(QStringLiteral("prompt_screen"), state.prompt_screen);

    QList<QPair<QString, QString>> editor = {
        {QStringLiteral("editor_lines"),
         state.editor_lines ? QString::number(*state.editor_lines) : NONE},
        {QStringLiteral("editor_geom"), geometry_text(state.editor_geometry)},
        {QStringLiteral("editor_ar"), aspect_text(state.editor_geometry)}};
    editor += screen_pairs(QStringLiteral("editor_screen"), state.editor_screen);

    // Built by hand because the keys differ from the screen_pairs scheme: external_geom rather
    // than external_screen_geom, plus the available area, which the other two screens do not
    // report.
    const auto& ext = state.external_screen;
    const auto ext_geometry = ext ? std::optional<QRect>(ext->geometry) : std::nullopt;
    const QList<QPair<QString, QString>> external = {
        {QStringLiteral("external_screen"), ext ? ext->name : NONE},
        {QStringLiteral("external_geom"), geometry_text(ext_geometry)},
        {QStringLiteral("external_avail"),
         geometry_text(ext ? std::optional<QRect>(ext->available) : std::nullopt)},
        {QStringLiteral("external_ar"), aspect_text(ext_geometry)},
        {QStringLiteral("external_dpr"), ext ? ratio_text(ext->device_pixel_ratio) : NONE}};

    // Only the heading passes through arg(); the groups are appended afterwards, so a "%1" inside
    // a screen name stays untouched.
    return QStringLiteral("ZOOM/ASPECT DEBUG [%1] ").arg(label) +
           QStringList{general, pairs(prompt), pairs(editor), pairs(external)}.join(
               QStringLiteral("; "));
}

} // namespace qv
