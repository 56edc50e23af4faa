/*
 * Reads one rPr or pPr element into a set of optionals and merges such sets layer by layer. An
 * unset optional means the element said nothing, so the lower layer's value stays; a set one
 * replaces it, even when it is false or an empty string. Unreadable colours and measurements are
 * mostly left unset, so damage falls back to the inherited value. Both layer methods change the
 * object they are called on, so callers start from the lowest layer and apply the more specific
 * ones after it.
 */
#include "documents/document_roundtrip/docx_properties.h"

#include "documents/document_roundtrip/docx_model.h"

#include <libxml/tree.h>

#include <QHash>
#include <QRegularExpression>

namespace qv::document_roundtrip::docx {

namespace {

// Twips beyond 22 inches are damage, not layout.
constexpr double MAX_TWIPS = 31680;

// An explicit false counts as set, so a run can switch off the bold that its style gives.
template <typename T> void take(std::optional<T>& mine, const std::optional<T>& theirs) {
    if (theirs) {
        mine = theirs;
    }
}

// "RRGGBB" for a hex value, "" for "auto", nothing for anything else.
std::optional<QString> colour_value(const QString& raw) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    const QString value = raw.trimmed();
    if (hex.match(value).hasMatch()) {
        return value.toUpper();
    }
    // The empty string is a set value: layered over a style's "FF0000" it removes that colour,
    // where nullopt would keep it.
    if (value.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
        return QString(QLatin1String(""));
    }
    return std::nullopt;
}

std::optional<QString> shading_of(const _xmlNode* shd) {
    if (!shd) {
        return std::nullopt;
    }
    const QString pattern = attr(shd, "val").trimmed().toLower();
    // "nil" is an explicit absence of shading and clears a lower layer's, unlike a missing shd
    // element, which leaves it alone.
    if (pattern == QLatin1String("nil")) {
        return QString(QLatin1String(""));
    }
    // A solid pattern shows its pattern colour; any other its fill.
    if (pattern == QLatin1String("solid")) {
        // With val "solid", color "FF0000" and fill "FFFF00" the result is "FF0000". If the colour
        // is automatic or unreadable, the fill is used instead.
        const std::optional<QString> c = colour_value(attr(shd, "color"));
        if (c && !c->isEmpty()) {
            return c;
        }
    }
    return colour_value(attr(shd, "fill"));
}

std::optional<double> twips_as_points(const _xmlNode* node, const char* name) {
    bool ok = false;
    const double v = attr(node, name).toDouble(&ok);
    // Missing or unreadable text fails the conversion and leaves the value unset. The upper bound
    // is excluded: 31680 is refused, while 240 gives 12 points.
    if (!ok || v < 0 || v >= MAX_TWIPS) {
        return std::nullopt;
    }
    return v / 20.0;
}

} // namespace

QString highlight_hex(const QString& name) {
    static const QHash<QString, QString> colours{
        {QStringLiteral("black"), QStringLiteral("000000")},
        {QStringLiteral("blue"), QStringLiteral("0000FF")},
        {QStringLiteral("cyan"), QStringLiteral("00FFFF")},
        {QStringLiteral("green"), QStringLiteral("00FF00")},
        {QStringLiteral("magenta"), QStringLiteral("FF00FF")},
        {QStringLiteral("red"), QStringLiteral("FF0000")},
        {QStringLiteral("yellow"), QStringLiteral("FFFF00")},
        {QStringLiteral("white"), QStringLiteral("FFFFFF")},
        {QStringLiteral("darkblue"), QStringLiteral("000080")},
        {QStringLiteral("darkcyan"), QStringLiteral("008080")},
        {QStringLiteral("darkgreen"), QStringLiteral("008000")},
        {QStringLiteral("darkmagenta"), QStringLiteral("800080")},
        {QStringLiteral("darkred"), QStringLiteral("800000")},
        {QStringLiteral("darkyellow"), QStringLiteral("808000")},
        {QStringLiteral("darkgray"), QStringLiteral("808080")},
        {QStringLiteral("lightgray"), QStringLiteral("C0C0C0")},
    };
    // The keys are lower case, so "darkBlue" is found after lowering. Other names give an empty
    // string.
    return colours.value(name.trimmed().toLower());
}

RunProps RunProps::read(const _xmlNode* rpr) {
    RunProps out;
    if (!rpr) {
        return out;
    }
    // The value is set only when the element exists; otherwise it must stay unset for the style's
    // value to show through.
    if (const xmlNode* b = first_child_w(rpr, "b")) {
        out.bold = toggle_on(b);
    }
    if (const xmlNode* i = first_child_w(rpr, "i")) {
        out.italic = toggle_on(i);
    }
    if (const xmlNode* u = first_child_w(rpr, "u")) {
        const QString kind = attr(u, "val");
        // Every line kind, such as "double" or "wave", becomes a plain underline, and so does a u
        // element without a value.
        out.underline = kind.isNull() ||
                        (kind.toLower() != QLatin1String("none") && kind != QLatin1String("0"));
    }
    if (const xmlNode* fonts = first_child_w(rpr, "rFonts")) {
        QString family = attr(fonts, "ascii");
        // The ascii slot is preferred and hAnsi fills in when it is empty; the theme references
        // below follow the same order.
        if (family.isEmpty()) {
            family = attr(fonts, "hAnsi");
        }
        QString theme = attr(fonts, "asciiTheme");
        if (theme.isEmpty()) {
            theme = attr(fonts, "hAnsiTheme");
        }
        if (!family.isEmpty()) {
            out.family = family;
        }
        if (!theme.isEmpty()) {
            out.theme_font = theme.trimmed();
        }
    }
    out.size_pt = half_points(first_child_w(rpr, "sz"));
    if (const xmlNode* color = first_child_w(rpr, "color")) {
        out.color = colour_value(attr(color, "val"));
    }
    if (const xmlNode* highlight = first_child_w(rpr, "highlight")) {
        // Set even when the name is "none" or unknown, so the empty result clears a highlight from
        // a lower layer.
        out.highlight = highlight_hex(attr(highlight, "val"));
    }
    out.shading = shading_of(first_child_w(rpr, "shd"));
    return out;
}

void RunProps::layer(const RunProps& over) {
    take(bold, over.bold);
    take(italic, over.italic);
    take(underline, over.underline);
    // One w:rFonts: a later layer's family or theme replaces both.
    if (over.family || over.theme_font) {
        // If a style sets the theme font "minorHAnsi" and the run sets the family "Arial", the
        // theme reference must go. Merged separately it would survive and win over Arial in
        // run_style.
        family = over.family;
        theme_font = over.theme_font;
    }
    take(size_pt, over.size_pt);
    take(color, over.color);
    take(highlight, over.highlight);
    take(shading, over.shading);
}

QString RunProps::background() const {
    // A highlight that was cleared doesn't hide the shading; it gives way to it.
    if (highlight && !highlight->isEmpty()) {
        return *highlight;
    }
    return shading.value_or(QString());
}

ParaProps ParaProps::read(const _xmlNode* ppr) {
    ParaProps out;
    if (!ppr) {
        return out;
    }
    if (const xmlNode* jc = first_child_w(ppr, "jc")) {
        const QString v = attr(jc, "val").toLower();
        if (v == QLatin1String("center")) {
            // "start" and "end" are taken as left and right. A value outside this list leaves the
            // alignment to the lower layers.
            out.align = QStringLiteral("center");
        } else if (v == QLatin1String("right") || v == QLatin1String("end")) {
            out.align = QStringLiteral("right");
        } else if (v == QLatin1String("both") || v == QLatin1String("distribute")) {
            out.align = QStringLiteral("justify");
        } else if (v == QLatin1String("left") || v == QLatin1String("start")) {
            out.align = QStringLiteral("left");
        }
    }
    if (const xmlNode* spacing = first_child_w(ppr, "spacing")) {
        out.before_pt = twips_as_points(spacing, "before");
        out.after_pt = twips_as_points(spacing, "after");
        const QString rule = attr(spacing, "lineRule").toLower();
        bool ok = false;
        const double line = attr(spacing, "line").toDouble(&ok);
        // With an automatic rule the line value counts 240ths of a line, so 360 becomes 150
        // percent and 276 becomes 115. Under other rules it is a length, which has no percentage,
        // so the spacing stays unset.
        if (ok && line > 0 && line < MAX_TWIPS &&
            (rule.isEmpty() || rule == QLatin1String("auto"))) {
            out.line_percent = qRound(line / 240.0 * 100.0);
        }
    }
    if (const xmlNode* numpr = first_child_w(ppr, "numPr")) {
        // A level alone (no numId) adjusts the numbering a style gives.
        if (const xmlNode* num_id = first_child_w(numpr, "numId")) {
            // Stored as it stands, "0" included, because a set id also tells read_paragraph not to
            // infer a list from the style's name.
            out.num_id = attr(num_id, "val").trimmed();
        }
        const QString level_text = attr(first_child_w(numpr, "ilvl"), "val");
        // Tests for null, not empty: without an ilvl the inherited level stays, while an empty one
        // counts as unreadable.
        if (!level_text.isNull()) {
            bool ok = false;
            const int level = level_text.trimmed().toInt(&ok);
            // An unreadable level makes no list item; -1 stands for it.
            out.level = ok ? level : -1;
        }
    }
    return out;
}

void ParaProps::layer(const ParaProps& over) {
    take(align, over.align);
    take(before_pt, over.before_pt);
    take(after_pt, over.after_pt);
    take(line_percent, over.line_percent);
    // The id and the level layer separately. A style with numId "5" and a paragraph with just ilvl
    // 1 give level 1 of list 5.
    take(num_id, over.num_id);
    take(level, over.level);
}

} // namespace qv::document_roundtrip::docx
