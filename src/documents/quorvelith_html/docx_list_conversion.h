#pragma once

#include <QString>

namespace qv::quorvelith_html {

// True when the text has an opening ul, ol or li tag.
bool docx_html_has_list_tags(const QString& html);

// Converted DOCX files often write list items as paragraphs that only look
// like a list (a list-style-type, or a hanging indent). Runs of such sibling
// paragraphs of one kind become real ul/ol lists, and the typed marker
// ("1.", "a)", "•") at the start of each item is removed.
QString docx_convert_list_like_paragraphs(const QString& html);

} // namespace qv::quorvelith_html
