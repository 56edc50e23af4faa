#pragma once

// Internal to the DOCX reader: run and paragraph properties as read from one
// w:rPr / w:pPr element, and their layering (document defaults, then the
// style chain from its root, then the direct formatting; a later layer's
// set values win).

#include <QString>

#include <optional>

struct _xmlNode;

namespace qv::document_roundtrip::docx {

struct RunProps {
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;
    std::optional<QString> family;
    // A theme font reference (w:asciiTheme, else w:hAnsiTheme: "minorHAnsi",
    // "majorAscii" ...). It wins over `family` where the theme names a
    // typeface; family and theme come from one w:rFonts and layer together.
    std::optional<QString> theme_font;
    std::optional<double> size_pt;
    // "RRGGBB"; an empty value is an explicit "automatic" that clears what
    // a lower layer set.
    std::optional<QString> color;
    std::optional<QString> highlight;
    std::optional<QString> shading;

    static RunProps read(const _xmlNode* rpr);
    void layer(const RunProps& over);
    // The background a run shows: its highlight, else its shading.
    QString background() const;
};

struct ParaProps {
    std::optional<QString> align; // a CSS text-align value
    std::optional<double> before_pt;
    std::optional<double> after_pt;
    std::optional<int> line_percent;
    // Numbering: a set num_id ("0" included) means the paragraph has
    // numbering properties.
    std::optional<QString> num_id;
    std::optional<int> level;

    static ParaProps read(const _xmlNode* ppr);
    void layer(const ParaProps& over);
};

// A highlight colour name (w:highlight) as "RRGGBB"; empty for "none" and
// for unknown names.
QString highlight_hex(const QString& name);

} // namespace qv::document_roundtrip::docx
