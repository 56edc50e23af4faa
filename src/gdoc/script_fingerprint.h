#pragma once

#include <QString>

#include <utility>
#include <vector>

namespace qv {

class HtmlNode;

// What the talent would see of a script, reduced to one hash: its visible
// text, block structure and the formatting that shows. Two exports that
// differ only in class names, attribute order or ignored styles give the same
// fingerprint. Pure: no widgets, no state.
class ScriptFingerprint {
public:
    using StylePair = std::pair<QString, QString>;

    // Lower-case hex SHA-256 of the canonical item sequence of the HTML.
    static QString of_html(const QString& processed_html);
    // Lower-case hex SHA-256 of the text's UTF-8 bytes.
    static QString content_hash(const QString& text);
    // The (property, value) pairs of an element's style that change what shows.
    static std::vector<StylePair> meaningful_style_signature(const HtmlNode& element);

    // Trimmed, unquoted, lower-cased, white space collapsed and removed
    // around ",", "(", ")" and ":".
    static QString normalise_value(const QString& value);
    // A number with an optional unit in its shortest form ("12.50PT" ->
    // "12.5pt"); anything else as normalise_value gives it.
    static QString normalise_number(const QString& value);
    // Compact JSON string literal with every non-ASCII character escaped.
    static QString json_string(const QString& text);
};

} // namespace qv
