#pragma once

#include <QString>

namespace qv {

// The built-in sample script as text: paragraphs separated by empty lines.
QString sample_script_text();

// The sample as editor HTML: one zero-margin paragraph per line (an empty
// line becomes a paragraph holding a non-breaking space) in a body of
// Arial 24 pt, weight 400, normal style.
QString sample_script_html();

} // namespace qv
