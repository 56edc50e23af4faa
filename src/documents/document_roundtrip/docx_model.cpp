/*
 * Reads the styles, theme and numbering parts from libxml2 trees into lookup tables and answers
 * questions about formatting and lists from them. Each class has a load to run before its lookups;
 * a null document or an unexpected root element leaves the tables untouched. The element helpers
 * accept null nodes, so a missing element carries through a chain of lookups. Links between
 * styles, and from a numbering instance to its abstract definition, are followed at lookup, so the
 * order of entries in a part does not matter for them.
 */
#include "documents/document_roundtrip/docx_model.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

namespace qv::document_roundtrip::docx {

namespace {

const char* const W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const W_STRICT_NS = "http://purl.oclc.org/ooxml/wordprocessingml/main";

// basedOn chains longer than this are loops or nonsense.
constexpr int MAX_STYLE_CHAIN = 32;

// Compares the namespace address, not the prefix, so a document may bind it to a prefix of its own
// choice.
bool in_w_namespace(const xmlNode* node) {
    if (!node->ns || !node->ns->href) {
        return false;
    }
    const char* href = reinterpret_cast<const char*>(node->ns->href);
    return std::strcmp(href, W_NS) == 0 || std::strcmp(href, W_STRICT_NS) == 0;
}

// The first element of that name below node, looking no deeper than needed
// to pass through markup-compatibility wrappers.
const xmlNode* find_below(const xmlNode* node, const char* local, int depth) {
    if (!node || depth < 0) {
        return nullptr;
    }
    // Direct children go first, so one of them wins over a deeper match that comes earlier. Depth
    // 0 looks at the children alone; the 3 used for numFmt reaches four levels down.
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (is_w(c, local)) {
            return c;
        }
    }
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE) {
            if (const xmlNode* found = find_below(c, local, depth - 1)) {
                return found;
            }
        }
    }
    return nullptr;
}

int to_int(const QString& text, int fallback) {
    bool ok = false;
    // A missing attribute arrives as a null string, fails to parse and gives the fallback.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

} // namespace

bool is_w(const _xmlNode* node, const char* local) {
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), local) == 0 &&
           in_w_namespace(node);
}

const _xmlNode* first_child_w(const _xmlNode* node, const char* local) {
    // Null in gives null out, which lets calls be nested, as in DocxStyles::load, without checks
    // between them.
    if (!node) {
        return nullptr;
    }
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (is_w(c, local)) {
            return c;
        }
    }
    return nullptr;
}

QString attr(const _xmlNode* node, const char* local) {
    if (!node || node->type != XML_ELEMENT_NODE) {
        return QString();
    }
    for (const xmlAttr* a = node->properties; a; a = a->next) {
        // The local name alone is compared, so the attribute matches with or without a prefix.
        if (a->name && std::strcmp(reinterpret_cast<const char*>(a->name), local) == 0) {
            QString value(QLatin1String(""));
            // libxml2 can keep one value as several child nodes; the text ones are joined.
            for (const xmlNode* t = a->children; t; t = t->next) {
                if (t->type == XML_TEXT_NODE && t->content) {
                    value += QString::fromUtf8(reinterpret_cast<const char*>(t->content));
                }
            }
            return value;
        }
    }
    // Null stands for absent; toggle_on relies on it to spot a property without a value.
    return QString();
}

bool toggle_on(const _xmlNode* property) {
    if (!property) {
        return false;
    }
    // An element without val means on, so that is checked before the off words. A val of 0 gives
    // false, and a value not listed below, such as 1, gives true.
    const QString raw = attr(property, "val");
    if (raw.isNull()) {
        return true;
    }
    const QString v = raw.trimmed().toLower();
    return !(v == QLatin1String("0") || v == QLatin1String("false") || v == QLatin1String("off") ||
             v == QLatin1String("none"));
}

std::optional<double> half_points(const _xmlNode* sz) {
    if (!sz) {
        return std::nullopt;
    }
    bool ok = false;
    const double v = attr(sz, "val").trimmed().toDouble(&ok);
    // 24 gives 12 points. A missing value, zero, a negative one or one above the limit gives
    // nothing.
    if (!ok || v <= 0 || v > 3276) {
        return std::nullopt;
    }
    return v / 2.0;
}

void DocxStyles::load(const _xmlDoc* doc) {
    const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!is_w(root, "styles")) {
        return;
    }
    if (const xmlNode* defaults = first_child_w(root, "docDefaults")) {
        default_run_ = RunProps::read(first_child_w(first_child_w(defaults, "rPrDefault"), "rPr"));
        default_para_ =
            ParaProps::read(first_child_w(first_child_w(defaults, "pPrDefault"), "pPr"));
    }
    for (const xmlNode* s = root->children; s; s = s->next) {
        if (!is_w(s, "style")) {
            continue;
        }
        const QString id = attr(s, "styleId");
        // basedOn and the lookups go by id, so a style without one could not be found.
        if (id.isEmpty()) {
            continue;
        }
        StyleInfo info;
        info.type = attr(s, "type");
        info.name = attr(first_child_w(s, "name"), "val");
        info.based_on = attr(first_child_w(s, "basedOn"), "val");
        info.run = RunProps::read(first_child_w(s, "rPr"));
        info.para = ParaProps::read(first_child_w(s, "pPr"));
        // Of a table style's conditional formats just the first row's is kept; if there are
        // several, the last one wins.
        for (const xmlNode* t = s->children; t; t = t->next) {
            if (is_w(t, "tblStylePr") && attr(t, "type") == QLatin1String("firstRow")) {
                info.first_row_run = RunProps::read(first_child_w(t, "rPr"));
            }
        }
        // Other kinds of style can have a default of their own, so the type is checked. The first
        // default paragraph style wins, while a repeated id below replaces the earlier entry.
        const QString is_default = attr(s, "default").toLower();
        if (info.type == QLatin1String("paragraph") &&
            (is_default == QLatin1String("1") || is_default == QLatin1String("true") ||
             is_default == QLatin1String("on")) &&
            default_paragraph_.isEmpty()) {
            default_paragraph_ = id;
        }
        styles_.insert(id, info);
    }
}

namespace {

// A DrawingML element (a:...) with the given local name.
const xmlNode* first_child_named(const xmlNode* node, const char* local) {
    // Unlike first_child_w, this does not check the namespace.
    if (!node) {
        return nullptr;
    }
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (c->type == XML_ELEMENT_NODE && c->name &&
            std::strcmp(reinterpret_cast<const char*>(c->name), local) == 0) {
            return c;
        }
    }
    return nullptr;
}

QString latin_typeface(const xmlNode* font) {
    return attr(first_child_named(font, "latin"), "typeface").trimmed();
}

} // namespace

void DocxThemeFonts::load(const _xmlDoc* doc) {
    const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    // strcmp gives non-zero when the names differ, so a root other than theme is left alone.
    if (!root || !root->name || std::strcmp(reinterpret_cast<const char*>(root->name), "theme")) {
        return;
    }
    // A missing step gives null and ends as an empty typeface, which resolve passes on as no font.
    const xmlNode* scheme =
        first_child_named(first_child_named(root, "themeElements"), "fontScheme");
    major_ = latin_typeface(first_child_named(scheme, "majorFont"));
    minor_ = latin_typeface(first_child_named(scheme, "minorFont"));
}

QString DocxThemeFonts::resolve(const QString& theme_font) const {
    // Only the Latin slots (Ascii, HAnsi) map to the latin typeface; East
    // Asian and complex-script references name other fonts.
    const QString ref = theme_font.toLower();
    // majorHAnsi becomes majorhansi, passes this test and gives major_; minorEastAsia ends in
    // neither word and gives nothing.
    if (!ref.endsWith(QLatin1String("ascii")) && !ref.endsWith(QLatin1String("hansi"))) {
        return QString();
    }
    if (ref.startsWith(QLatin1String("major"))) {
        return major_;
    }
    if (ref.startsWith(QLatin1String("minor"))) {
        return minor_;
    }
    return QString();
}

std::vector<const StyleInfo*> DocxStyles::chain(const QString& style_id) const {
    std::vector<const StyleInfo*> out;
    QString id = style_id;
    // Heading2 based on Heading1 based on Normal is collected in that order, then reversed to
    // Normal, Heading1, Heading2. Comparing addresses finds a loop, since an id leads to the same
    // entry each time. The pointers lead into styles_ and hold only while it is unchanged.
    for (int i = 0; i < MAX_STYLE_CHAIN && !id.isEmpty(); ++i) {
        const auto it = styles_.constFind(id);
        if (it == styles_.constEnd() || std::find(out.begin(), out.end(), &*it) != out.end()) {
            break;
        }
        out.push_back(&*it);
        id = it->based_on;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

RunProps DocxStyles::run_props(const QString& style_id) const {
    RunProps out;
    // Counts on chain's root-first order, so a style is layered after its ancestors. The document
    // defaults are not mixed in; default_run_props gives them separately.
    for (const StyleInfo* s : chain(style_id)) {
        out.layer(s->run);
    }
    return out;
}

RunProps DocxStyles::table_run_props(const QString& style_id, bool first_row) const {
    RunProps out;
    const std::vector<const StyleInfo*> styles = chain(style_id);
    for (const StyleInfo* s : styles) {
        out.layer(s->run);
    }
    // This needs a second pass: header formatting inherited from an ancestor still goes on top of
    // the plain run formatting of a style derived from it.
    if (first_row) {
        for (const StyleInfo* s : styles) {
            out.layer(s->first_row_run);
        }
    }
    return out;
}

ParaProps DocxStyles::para_props(const QString& style_id) const {
    ParaProps out;
    for (const StyleInfo* s : chain(style_id)) {
        out.layer(s->para);
    }
    return out;
}

QString DocxStyles::name_of(const QString& style_id) const {
    // For an unknown id, value returns a default entry, so the name is empty and the table does
    // not grow.
    return styles_.value(style_id).name;
}

void DocxNumbering::load(const _xmlDoc* doc) {
    const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!is_w(root, "numbering")) {
        return;
    }
    // numFmt may sit inside a compatibility wrapper, so it is searched for below lvl, while
    // lvlText must be a direct child. A level without numFmt still gets an entry, so level_format
    // reports it as found.
    auto level_of = [](const xmlNode* lvl) {
        const xmlNode* fmt = find_below(lvl, "numFmt", 3);
        return Level{fmt ? attr(fmt, "val") : QString(QLatin1String("")),
                     attr(first_child_w(lvl, "lvlText"), "val")};
    };
    for (const xmlNode* n = root->children; n; n = n->next) {
        if (is_w(n, "abstractNum")) {
            const QString id = attr(n, "abstractNumId");
            QHash<int, Level>& levels = abstract_levels_[id];
            for (const xmlNode* lvl = n->children; lvl; lvl = lvl->next) {
                if (is_w(lvl, "lvl")) {
                    // A missing or non-numeric ilvl counts as level 0.
                    levels.insert(to_int(attr(lvl, "ilvl"), 0), level_of(lvl));
                }
            }
        } else if (is_w(n, "num")) {
            const QString id = attr(n, "numId");
            // Just the link is stored, for find_level to follow, so a num may come before the
            // abstractNum it names.
            num_to_abstract_.insert(id, attr(first_child_w(n, "abstractNumId"), "val"));
            for (const xmlNode* o = n->children; o; o = o->next) {
                if (!is_w(o, "lvlOverride")) {
                    continue;
                }
                // An override without a lvl of its own adds nothing, and the abstract definition's
                // level stays in force. The key is the override's ilvl, not the one on the lvl
                // inside.
                if (const xmlNode* lvl = first_child_w(o, "lvl")) {
                    overrides_[id].insert(to_int(attr(o, "ilvl"), 0), level_of(lvl));
                }
            }
        }
    }
}

const DocxNumbering::Level* DocxNumbering::find_level(const QString& num_id, int level) const {
    const auto abstract = num_to_abstract_.constFind(num_id);
    if (abstract == num_to_abstract_.constEnd()) {
        return nullptr;
    }
    // If instance 5 points to abstract 2 and overrides level 1, level 1 comes from overrides_ and
    // level 0 from abstract 2.
    const auto over = overrides_.constFind(num_id);
    if (over != overrides_.constEnd()) {
        const auto found = over->constFind(level);
        if (found != over->constEnd()) {
            return &*found;
        }
    }
    const auto levels = abstract_levels_.constFind(*abstract);
    if (levels == abstract_levels_.constEnd()) {
        return nullptr;
    }
    const auto found = levels->constFind(level);
    return found == levels->constEnd() ? nullptr : &*found;
}

std::optional<QString> DocxNumbering::level_format(const QString& num_id, int level) const {
    const Level* found = find_level(num_id, level);
    return found ? std::optional<QString>(found->format) : std::nullopt;
}

QString DocxNumbering::level_text(const QString& num_id, int level) const {
    const Level* found = find_level(num_id, level);
    // Unlike level_format, this does not tell an unknown level from one without lvlText: both give
    // an empty text.
    return found ? found->text : QString();
}

} // namespace qv::document_roundtrip::docx
