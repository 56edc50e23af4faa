#pragma once

#include <QColor>
#include <QString>

#include <memory>

class QTextDocument;

namespace qv {

// The prompt's colour behind the text: black for a white page when inverted,
// else the page colour's name.
QString prompt_background(const QColor& page_color, bool inverted);

// The prompt's document built straight from the editor's document, for a
// script of plain paragraphs: the same result as loading the transformed
// editor HTML (sizes scaled, colours inverted, long runs broken), without
// writing and parsing the whole script as HTML. Qt's HTML parse of a long
// script takes most of a rebuild.
//
// Returns null when the script holds lists, tables, frames or images; those
// go through the HTML transform, which knows their markup.
std::unique_ptr<QTextDocument> build_prompt_document(const QTextDocument& editor,
                                                     double effective_scale, bool inverted);

} // namespace qv
