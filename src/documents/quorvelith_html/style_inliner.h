#pragma once

#include "text/style_declarations.h"

#include <QString>

#include <functional>

namespace qv::quorvelith_html {

// Turns a style string into declarations.
using StyleParser = std::function<StyleDeclarations(const QString& style)>;

// Copies the class-based rules of the document's style sheets into inline
// style attributes (the editor ignores class selectors), converts pixel font
// sizes of those rules to points, strips the padding of an exported web
// page's "doc-content" wrapper and drops the style sheets once used. Without
// parse_style the module's own parser (default_parse_style) is used. Text
// the HTML parser rejects, and an empty text, come back unchanged.
QString prepare_imported_html_for_editing(const QString& html,
                                          const StyleParser& parse_style = StyleParser());

// True when the text holds a font-size declaration in pt or px with a
// numeric value.
bool html_has_explicit_font_sizes(const QString& html);

// Splits at ";" and the first ":", trims, skips empty names; a "font"
// shorthand is expanded into the names not set already.
StyleDeclarations default_parse_style(const QString& style);

// font-style, font-weight, font-size and font-family from a CSS "font"
// value; empty when the value has no size.
StyleDeclarations parse_font_shorthand(const QString& value);

// "16px" gives "12pt"; anything but a plain pixel length is returned as is.
QString convert_px_to_pt(const QString& value);

} // namespace qv::quorvelith_html
