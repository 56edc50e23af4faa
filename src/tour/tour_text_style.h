#pragma once

#include <QColor>
#include <QString>

namespace qv {

// The card's font family; the platform substitutes its own sans-serif where
// it is missing.
inline const QString TOUR_FONT_FAMILY = QStringLiteral("Segoe UI");

// The size slider's factor: value / 100, never below 0.5.
double tour_scale(int slider_value);

// Point sizes of the card's texts at scale s.
double tour_title_point_size(double s, bool first_card);
// Bodies of fewer than 6 lines are set larger; rounded to 0.1 pt.
double tour_body_point_size(const QString& body, double s);
// A body's lines: its line breaks plus one.
int tour_body_line_count(const QString& body);

// The card's sizes were chosen where a point is one logical pixel (72 dpi);
// this factor gives the same look on a screen of another logical density
// (0.75 at the usual 96 dpi, 1 where points already are pixels).
double tour_point_factor(double logical_dpi);

// The colour a bracket style names: the tour's own greens, blue, purple and
// bright orange, any colour name Qt knows, else white.
QColor tour_style_colour(const QString& name);

// Turns a card body (plain text with line breaks in which "word[style]"
// marks a styled word) into the rich text the card shows: the text escaped,
// each styled word in its colour (bold when the style says so) without its
// bracket group, and each line a paragraph 8 px below the one before.
QString format_tour_body(const QString& body);

} // namespace qv
