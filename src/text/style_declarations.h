#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace qv {

// The declarations of one CSS style attribute or rule, in the order they were
// first written. Names and values are kept trimmed; setting an existing name
// replaces its value where it stands, as a later duplicate in CSS does.
class StyleDeclarations {
public:
    using Entry = std::pair<QString, QString>;

    bool contains(const QString& name) const { return index_of(name) >= 0; }
    // The value of name, or an empty string.
    QString value(const QString& name) const;
    void set(const QString& name, const QString& value);
    // Sets name only when it is not present yet.
    void set_default(const QString& name, const QString& value);
    bool remove(const QString& name);
    // Adds every entry of other, replacing values of names already present.
    void update(const StyleDeclarations& other);
    // Adds the entries of other whose names are not present yet.
    void complete_from(const StyleDeclarations& other);

    bool empty() const { return entries_.empty(); }
    int size() const { return int(entries_.size()); }
    const std::vector<Entry>& entries() const { return entries_; }
    QStringList names() const;

    // "name: value" pairs joined by "; "; pairs with an empty value are left out.
    QString to_string() const;

    bool operator==(const StyleDeclarations& other) const { return entries_ == other.entries_; }
    bool operator!=(const StyleDeclarations& other) const { return !(*this == other); }

private:
    int index_of(const QString& name) const;
    std::vector<Entry> entries_;
};

// Splits a style string at ";" and each piece at its first ":", trimming name
// and value. Pieces without ":" or with an empty name are skipped; a later
// duplicate wins. Names keep their case (CSS property names in imported HTML
// are lower case in practice; callers that need it lower-case the text).
StyleDeclarations parse_style_declarations(const QString& style);

} // namespace qv
