#pragma once

// Internal to the DOCX reader: where WordprocessingML keeps text inside
// other elements, so the reader finds it in reading order.

#include <QString>

#include <vector>

struct _xmlNode;

namespace qv::document_roundtrip::docx {

// The text boxes anchored in a paragraph (DrawingML `wps:txbx` and VML
// `v:textbox` content alike), in document order. Of a markup-compatibility
// block only one branch counts: the first choice that holds a text box,
// else the fallback, so a box Word writes twice is read once.
std::vector<const _xmlNode*> text_boxes_in(const _xmlNode* paragraph);

// The rows of a table and the cells of a row, looking through content
// controls (`w:sdt`) and custom XML around them.
std::vector<const _xmlNode*> table_rows(const _xmlNode* table);
std::vector<const _xmlNode*> row_cells(const _xmlNode* row);

// An Office Math element (`m:oMath`, `m:oMathPara`), and its text in the
// linear form Word's equation editor types: fractions as (a)/(b), powers as
// a^b, indices as a_b, roots as √(a).
bool is_math(const _xmlNode* node);
QString math_text(const _xmlNode* math);

// A paragraph that is only a drop cap: the big first letter Word keeps in a
// frame of its own before the rest of the paragraph.
bool is_drop_cap(const _xmlNode* paragraph);

} // namespace qv::document_roundtrip::docx
