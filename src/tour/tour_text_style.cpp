/*
 * Works out the tour card's font sizes and turns a card body into the HTML it shows. The size
 * functions are plain arithmetic on a scale that tour_scale derives from a slider value.
 * format_tour_body walks the body once, sending plain stretches through escape_plain and wrapping
 * each "word[style]" in a coloured span, with the colour found by style_colour_name and then
 * tour_style_colour.
 */
#include "tour/tour_text_style.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

double round_to_tenth(double value) {
    return std::round(value * 10.0) / 10.0;
}

// Each line of the body is a block of its own, 8 px apart: Qt's rich text
// would draw a line break followed by a block as a whole empty line.
const QString LINE_BREAK = QStringLiteral("</p><p style=\"margin-top:8px; margin-bottom:0px;\">");

QString escape_plain(const QString& text) {
    // Escaping must come first; otherwise the entities and tags added below would be escaped too
    // and show up as text.
    QString out = text.toHtmlEscaped();
    out.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    out.replace(QStringLiteral("  "), QStringLiteral("&nbsp;&nbsp;"));
    out.replace(QLatin1Char('\n'), LINE_BREAK);
    return out;
}

// The colour name a bracket group asks for.
QString style_colour_name(const QString& content) {
    // "bold / bright orange" loses "bold" and the slash and becomes "bright orange". A bare "bold"
    // leaves nothing, so the original text is returned, which tour_style_colour turns into white.
    const QString lower = content.toLower();
    for (const char* phrase : {"bright green", "bright blue", "purple"}) {
        if (lower.contains(QLatin1String(phrase))) {
            return QString::fromLatin1(phrase);
        }
    }
    QString name = lower;
    name.remove(QStringLiteral("bold"));
    name.replace(QLatin1Char('/'), QLatin1Char(' '));
    name = name.simplified();
    return name.isEmpty() ? content : name;
}

} // namespace

double tour_scale(int slider_value) {
    // 100 gives 1.0 and 30 is raised to 0.5; there is no upper limit.
    return std::max(0.5, slider_value / 100.0);
}

double tour_title_point_size(double s, bool first_card) {
    const double size = 22.0 * 1.75 * s;
    return first_card ? size * 1.15 : size;
}

int tour_body_line_count(const QString& body) {
    // Counts paragraphs, not wrapped lines. An empty body counts as 1, and a trailing newline adds
    // one.
    return int(body.count(QLatin1Char('\n'))) + 1;
}

double tour_body_point_size(const QString& body, double s) {
    // At scale 1, five lines give 24.3 points and six give 22.5.
    const double factor = tour_body_line_count(body) < 6 ? 1.35 : 1.25;
    return round_to_tenth(18.0 * factor * s);
}

double tour_point_factor(double logical_dpi) {
    // At 96 dpi the factor is 0.75, so 24 points become 18, which Qt draws 24 pixels high.
    return logical_dpi > 72.0 ? 72.0 / logical_dpi : 1.0;
}

QColor tour_style_colour(const QString& name) {
    static const struct {
        const char* name;
        const char* colour;
    } own[] = {{"green", "#00aa00"},
               {"bright green", "#00c853"},
               {"bright blue", "#008cff"},
               {"purple", "#9c27ff"},
               {"bright orange", "#ff9800"}};
    // Checked before Qt's own names, because "green" and "purple" exist there with different
    // shades.
    for (const auto& entry : own) {
        if (name == QLatin1String(entry.name)) {
            return QColor(QString::fromLatin1(entry.colour));
        }
    }
    if (!name.isEmpty() && QColor::isValidColor(name)) {
        return QColor(name);
    }
    return QColor(QStringLiteral("#FFFFFF"));
}

QString format_tour_body(const QString& body) {
    // The word cannot contain a newline, so a paragraph break never falls inside a span.
    static const QRegularExpression styled(QStringLiteral("\\b(\\w+)\\s*\\[([^\\]]+)\\]"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QString html;
    int last = 0;
    auto it = styled.globalMatch(body);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        html += escape_plain(body.mid(last, match.capturedStart() - last));
        const QString content = match.captured(2);
        const bool bold = content.contains(QStringLiteral("bold"), Qt::CaseInsensitive);
        const QColor colour = tour_style_colour(style_colour_name(content));
        QString style = QStringLiteral("color:%1;").arg(colour.name());
        if (bold) {
            style += QStringLiteral(" font-weight:700;");
        }
        html += QStringLiteral("<span style=\"%1\">%2</span>")
                    .arg(style, escape_plain(match.captured(1)));
        // Skips the bracket group, so only the word itself is shown.
        last = match.capturedEnd();
    }
    html += escape_plain(body.mid(last));
    return QStringLiteral("<div><p style=\"margin-top:0px; margin-bottom:0px;\">") + html +
           QStringLiteral("</p></div>");
}

} // namespace qv
