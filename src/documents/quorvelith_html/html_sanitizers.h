#pragma once

#include <QString>

namespace qv::quorvelith_html {

// HTML from outside the program before it goes into the editor: the
// style-sheet inliner with the plain declaration parser (later duplicates
// win), then, unless the document is the program's own, the inline-only
// sanitiser.
QString _prepare_imported_html_for_editing(const QString& html, bool trusted = false);

// Leaves only inline formatting: style elements, style-sheet links and class
// attributes go, and so does active content.
QString sanitize_inline_only_html(const QString& html);

// For converted DOCX HTML: drops active content and metadata elements and the
// vendor-specific declarations of style attributes, keeping the rest of the
// inline styles.
QString sanitize_docx_html_preserve_styles(const QString& html);

// Keeps the "name: value" pieces with a name and a value whose name does not
// start with "mso-", joined by "; ".
QString filter_docx_inline_style(const QString& style);

} // namespace qv::quorvelith_html
