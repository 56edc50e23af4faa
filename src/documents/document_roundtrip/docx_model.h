#pragma once

// Internal to the DOCX reader: the styles and numbering parts, and small
// helpers for WordprocessingML elements.

#include "documents/document_roundtrip/docx_properties.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace qv::document_roundtrip::docx {

// A WordprocessingML element (transitional or strict namespace) with the
// given local name.
bool is_w(const _xmlNode* node, const char* local);
const _xmlNode* first_child_w(const _xmlNode* node, const char* local);
// The attribute with that local name (w:val and friends); null when absent.
QString attr(const _xmlNode* node, const char* local);
// A toggle property such as w:b: present and not switched off by its value.
bool toggle_on(const _xmlNode* property);
// A w:sz value (half-points) as points.
std::optional<double> half_points(const _xmlNode* sz);

struct StyleInfo {
    QString type;
    QString name;
    QString based_on;
    RunProps run;
    ParaProps para;
    // A table style's formatting of the table's first row (its header).
    RunProps first_row_run;
};

class DocxStyles {
public:
    void load(const _xmlDoc* doc);
    // What a style gives, its basedOn chain applied from the root down.
    RunProps run_props(const QString& style_id) const;
    ParaProps para_props(const QString& style_id) const;
    // What a table style gives the text of a cell, with its header row's
    // formatting on top in the first row.
    RunProps table_run_props(const QString& style_id, bool first_row) const;
    QString name_of(const QString& style_id) const;
    QString default_paragraph_style() const { return default_paragraph_; }
    const RunProps& default_run_props() const { return default_run_; }
    const ParaProps& default_para_props() const { return default_para_; }

private:
    // The style and its ancestors, root first; a loop or a missing style
    // ends the chain.
    std::vector<const StyleInfo*> chain(const QString& style_id) const;
    QHash<QString, StyleInfo> styles_;
    QString default_paragraph_;
    RunProps default_run_;
    ParaProps default_para_;
};

// The theme part's font scheme: the Latin typefaces of its major (headings)
// and minor (body) fonts.
class DocxThemeFonts {
public:
    void load(const _xmlDoc* doc);
    // The typeface a theme font reference names ("majorHAnsi" ...); empty
    // when the theme names none for it.
    QString resolve(const QString& theme_font) const;

private:
    QString major_;
    QString minor_;
};

class DocxNumbering {
public:
    void load(const _xmlDoc* doc);
    // The number format ("bullet", "decimal" ...) of a level of a numbering
    // instance, or nothing when the id or the level can't be resolved.
    std::optional<QString> level_format(const QString& num_id, int level) const;
    // The level's number text ("%1.", "%1.%2", "(%1)"): where the level's
    // own number and those of the levels above stand; empty when unknown.
    QString level_text(const QString& num_id, int level) const;

private:
    struct Level {
        QString format;
        QString text;
    };
    const Level* find_level(const QString& num_id, int level) const;
    QHash<QString, QString> num_to_abstract_;
    QHash<QString, QHash<int, Level>> abstract_levels_;
    QHash<QString, QHash<int, Level>> overrides_;
};

} // namespace qv::document_roundtrip::docx
