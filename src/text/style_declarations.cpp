/*
 * Keeps CSS declarations as an ordered list of name and value pairs and converts them from and to
 * style text. Parsing, update and complete_from all add entries through set, which trims and keeps
 * names unique; lookups are linear and go through index_of.
 */
#include "text/style_declarations.h"

namespace qv {

// Compares exactly, with case and without trimming. One match is enough, since set never stores a
// name twice.
int StyleDeclarations::index_of(const QString& name) const {
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].first == name) {
            return int(i);
        }
    }
    return -1;
}

// An absent name and a stored empty value look alike here; contains tells them apart.
QString StyleDeclarations::value(const QString& name) const {
    const int i = index_of(name);
    return i >= 0 ? entries_[size_t(i)].second : QString();
}

void StyleDeclarations::set(const QString& name, const QString& value) {
    const QString key = name.trimmed();
    if (key.isEmpty()) {
        return;
    }
    const int i = index_of(key);
    if (i >= 0) {
        // The entry keeps its place: after "color: red; top: 0", setting color to blue gives
        // "color: blue; top: 0".
        entries_[size_t(i)].second = value.trimmed();
    } else {
        entries_.emplace_back(key, value.trimmed());
    }
}

void StyleDeclarations::set_default(const QString& name, const QString& value) {
    // Trimmed here because contains compares exactly, while set would trim and overwrite the
    // existing entry.
    if (!contains(name.trimmed())) {
        set(name, value);
    }
}

bool StyleDeclarations::remove(const QString& name) {
    const int i = index_of(name);
    if (i < 0) {
        return false;
    }
    entries_.erase(entries_.begin() + i);
    return true;
}

void StyleDeclarations::update(const StyleDeclarations& other) {
    for (const auto& e : other.entries_) {
        set(e.first, e.second);
    }
}

void StyleDeclarations::complete_from(const StyleDeclarations& other) {
    for (const auto& e : other.entries_) {
        // A name stored with an empty value counts as present, so it is not filled in from other.
        set_default(e.first, e.second);
    }
}

QStringList StyleDeclarations::names() const {
    QStringList out;
    for (const auto& e : entries_) {
        out << e.first;
    }
    return out;
}

QString StyleDeclarations::to_string() const {
    QStringList parts;
    for (const auto& e : entries_) {
        if (!e.second.isEmpty()) {
            parts << e.first + QStringLiteral(": ") + e.second;
        }
    }
    return parts.join(QStringLiteral("; "));
}

StyleDeclarations parse_style_declarations(const QString& style) {
    StyleDeclarations out;
    const QStringList pieces = style.split(QLatin1Char(';'));
    for (const QString& piece : pieces) {
        const int colon = piece.indexOf(QLatin1Char(':'));
        // Also skips the empty piece that a trailing ";" leaves.
        if (colon < 0) {
            continue;
        }
        const QString name = piece.left(colon).trimmed();
        if (name.isEmpty()) {
            continue;
        }
        // Later colons stay in the value: "background: url(data:x)" gives "url(data:x)".
        out.set(name, piece.mid(colon + 1).trimmed());
    }
    return out;
}

} // namespace qv
