#pragma once

// Internal to the DOCX reader: the styles and numbering parts, and small
// helpers for WordprocessingML elements.

#include <QHash>
#include <QString>

#include <optional>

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
    std::optional<double> size_pt;
};

class DocxStyles {
public:
    void load(const _xmlDoc* doc);
    // The size a style gives, following its basedOn chain.
    std::optional<double> size_of(const QString& style_id) const;
    QString name_of(const QString& style_id) const;
    QString default_paragraph_style() const { return default_paragraph_; }
    std::optional<double> default_size() const { return default_size_; }

private:
    QHash<QString, StyleInfo> styles_;
    QString default_paragraph_;
    std::optional<double> default_size_;
};

class DocxNumbering {
public:
    void load(const _xmlDoc* doc);
    // The number format ("bullet", "decimal" ...) of a level of a numbering
    // instance, or nothing when the id or the level can't be resolved.
    std::optional<QString> level_format(const QString& num_id, int level) const;

private:
    QHash<QString, QString> num_to_abstract_;
    QHash<QString, QHash<int, QString>> abstract_levels_;
    QHash<QString, QHash<int, QString>> overrides_;
};

} // namespace qv::document_roundtrip::docx
