#pragma once

#include <QString>

namespace qv::quorvelith_html {

// HTML written by an office suite's converter, made to lay out in the editor
// as it did in the word processor:
// - the indentation white space of its pretty-printed source is dropped at
//   the start and end of each paragraph, list item and table cell; the editor
//   would keep it as a space in the body's font (30 pt beside 12 pt text), a
//   line of its own height, and after a list item's words it pushes the text
//   below the item's number;
// - tables and cells lose their widths in pixels (percentages stay): a table
//   sized for a 12 pt page splits words ("sec/ond") at the prompt's sizes.
QString tidy_office_html(const QString& html);

} // namespace qv::quorvelith_html
