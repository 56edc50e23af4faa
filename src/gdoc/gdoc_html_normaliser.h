#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace qv {

class HtmlTree;

// Turns a Google Docs HTML export into HTML that Qt's rich text shows the same
// way every time: one body font, fixed paragraph spacing, sizes in points,
// list markers written out as text. Pure: no widgets, no state.
class GdocHtmlNormaliser {
public:
    using LogFn = std::function<void(const QString&)>;

    // A text-level pass over the raw export: empty paragraphs at the start and
    // end go, each remaining one keeps a single space so it survives parsing.
    static QString preserve_empty_lines(const QString& html);

    // The element-tree pass. Logs each step through `log` (may be empty).
    // Returns nothing, and sets *error, for input it cannot carry over (a list
    // start that is not a whole number).
    static std::optional<QString> preprocess_html(const QString& html, const LogFn& log,
                                                  QString* error = nullptr);

    // What the normalisation cannot carry over (headings, unknown font
    // families, nested lists), counted on the raw export.
    static int count_non_standard_formatting(const HtmlTree& tree, const LogFn& log);

    // One of the font families every platform draws alike.
    static bool is_recognised_family(const QString& family);
};

} // namespace qv
