/*
 * Searches a DOCX's libxml2 tree for text that sits below other elements: text boxes in a
 * paragraph, rows and cells of a table, equations, and the frame that marks a drop cap. The text
 * box, table and equation searches are recursive; they append to one vector or string in document
 * order and start at depth 0 from the public functions. Branches deeper than MAX_SEARCH_DEPTH are
 * dropped without an error. The vectors hold borrowed pointers into the tree, so they are good
 * only while the document is neither freed nor restructured.
 */
#include "documents/document_roundtrip/docx_containers.h"

#include "documents/document_roundtrip/docx_model.h"

#include <libxml/tree.h>

#include <cstring>

namespace qv::document_roundtrip::docx {

namespace {

// Shapes inside shapes inside tables: deeper than this is damage.
constexpr int MAX_SEARCH_DEPTH = 32;

// Compares the local name and ignores the namespace. The element check comes first because libxml2
// gives text and comment nodes names as well.
bool named(const xmlNode* node, const char* local) {
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), local) == 0;
}

// Records a box without descending into it, so a box inside a box is not listed here.
void find_text_boxes(const xmlNode* node, std::vector<const xmlNode*>& out, int depth) {
    if (depth > MAX_SEARCH_DEPTH) {
        return;
    }
    for (const xmlNode* c = node->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) {
            continue;
        }
        if (is_w(c, "txbxContent")) {
            out.push_back(c);
        } else if (named(c, "AlternateContent")) {
            const xmlNode* fallback = nullptr;
            bool found = false;
            // Tries the choices in order until one adds a box. The fallback is only remembered
            // here, because whether it is needed is known once the choices have been searched.
            for (const xmlNode* branch = c->children; branch && !found; branch = branch->next) {
                if (named(branch, "Choice")) {
                    // The vector already holds earlier boxes, so success is measured by growth:
                    // with 2 boxes before and 3 after, this choice held one and the fallback is
                    // skipped.
                    const size_t before = out.size();
                    find_text_boxes(branch, out, depth + 1);
                    found = out.size() > before;
                } else if (named(branch, "Fallback")) {
                    fallback = branch;
                }
            }
            if (!found && fallback) {
                find_text_boxes(fallback, out, depth + 1);
            }
        } else if (!is_w(c, "p") && !is_w(c, "tbl") && !is_w(c, "rPr") && !is_w(c, "pPr") &&
                   !is_w(c, "t") && !is_w(c, "del") && !is_w(c, "moveFrom")) {
            // A nested paragraph or table is read as a block of its own;
            // properties and text hold no boxes, deleted text shows none.
            find_text_boxes(c, out, depth + 1);
        }
    }
}

// The children named `local` of a container, looking through content
// controls and custom XML wrapped around them.
void wrapped_children(const xmlNode* container, const char* local, std::vector<const xmlNode*>& out,
                      int depth) {
    // The null check matters for the recursion too: a content control without sdtContent passes
    // null here.
    if (!container || depth > MAX_SEARCH_DEPTH) {
        return;
    }
    for (const xmlNode* c = container->children; c; c = c->next) {
        // A match is not entered, and neither are elements other than the two wrappers below, so
        // the rows of a nested table stay out of the outer table's list.
        if (is_w(c, local)) {
            out.push_back(c);
        } else if (is_w(c, "sdt")) {
            wrapped_children(first_child_w(c, "sdtContent"), local, out, depth + 1);
        } else if (is_w(c, "customXml")) {
            wrapped_children(c, local, out, depth + 1);
        }
    }
}

// Transitional and Strict documents use different URIs for the math namespace; is_m accepts both.
const char* const M_NS = "http://schemas.openxmlformats.org/officeDocument/2006/math";
const char* const M_STRICT_NS = "http://purl.oclc.org/ooxml/officeDocument/math";

// The namespace has to match as well, since names such as t, r and rPr exist in both the text and
// the math vocabulary.
bool is_m(const xmlNode* node, const char* local) {
    if (!named(node, local) || !node->ns || !node->ns->href) {
        return false;
    }
    const char* href = reinterpret_cast<const char*>(node->ns->href);
    return std::strcmp(href, M_NS) == 0 || std::strcmp(href, M_STRICT_NS) == 0;
}

const xmlNode* first_child_m(const xmlNode* node, const char* local) {
    for (const xmlNode* c = node ? node->children : nullptr; c; c = c->next) {
        if (is_m(c, local)) {
            return c;
        }
    }
    return nullptr;
}

void append_math(const xmlNode* node, QString& out, int depth);

// Returns the part as a string of its own, so that grouped can measure it before it is joined. A
// missing part gives empty text.
QString math_of(const xmlNode* node, int depth) {
    QString out;
    if (node) {
        append_math(node, out, depth);
    }
    return out;
}

// A group of more than one character reads in brackets, as a linear
// equation needs them.
QString grouped(const QString& text) {
    // The size counts UTF-16 units, so a single math letter outside the basic plane counts as two
    // and gets brackets.
    return text.size() > 1 ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

void append_math(const xmlNode* node, QString& out, int depth) {
    if (depth > MAX_SEARCH_DEPTH) {
        return;
    }
    for (const xmlNode* c = node->children; c; c = c->next) {
        // Property elements carry formatting, not equation text, so they are skipped before the
        // catch-all branch at the end could descend into them.
        if (c->type != XML_ELEMENT_NODE || is_m(c, "rPr") || is_m(c, "fPr") || is_m(c, "ctrlPr") ||
            is_m(c, "radPr") || is_m(c, "sSupPr") || is_m(c, "sSubPr") || is_m(c, "naryPr") ||
            is_m(c, "dPr") || is_w(c, "rPr")) {
            continue;
        }
        if (is_m(c, "t")) {
            for (const xmlNode* t = c->children; t; t = t->next) {
                if (t->type == XML_TEXT_NODE && t->content) {
                    out += QString::fromUtf8(reinterpret_cast<const char*>(t->content));
                }
            }
        } else if (is_m(c, "f")) {
            // A numerator a+b over a denominator 2 becomes (a+b)/2.
            out += grouped(math_of(first_child_m(c, "num"), depth + 1)) + QLatin1Char('/') +
                   grouped(math_of(first_child_m(c, "den"), depth + 1));
        } else if (is_m(c, "sSup")) {
            out += math_of(first_child_m(c, "e"), depth + 1) + QLatin1Char('^') +
                   grouped(math_of(first_child_m(c, "sup"), depth + 1));
        } else if (is_m(c, "sSub")) {
            out += math_of(first_child_m(c, "e"), depth + 1) + QLatin1Char('_') +
                   grouped(math_of(first_child_m(c, "sub"), depth + 1));
        } else if (is_m(c, "rad")) {
            // The degree goes before the root sign: degree 3 over x gives 3√(x), an empty degree
            // gives √(x). The brackets are unconditional because they show where the root ends.
            const QString degree = math_of(first_child_m(c, "deg"), depth + 1);
            out += (degree.isEmpty() ? QString() : degree) + QChar(0x221A) + QLatin1Char('(') +
                   math_of(first_child_m(c, "e"), depth + 1) + QLatin1Char(')');
        } else if (is_m(c, "d")) {
            out += QLatin1Char('(') + math_of(c, depth + 1) + QLatin1Char(')');
        } else {
            // Runs, arguments and structures without a linear form here still contribute their
            // text, in document order.
            append_math(c, out, depth + 1);
        }
    }
}

} // namespace

bool is_math(const xmlNode* node) {
    return is_m(node, "oMath") || is_m(node, "oMathPara");
}

QString math_text(const xmlNode* math) {
    return math_of(math, 0);
}

std::vector<const xmlNode*> text_boxes_in(const xmlNode* paragraph) {
    std::vector<const xmlNode*> out;
    if (paragraph) {
        find_text_boxes(paragraph, out, 0);
    }
    return out;
}

std::vector<const xmlNode*> table_rows(const xmlNode* table) {
    std::vector<const xmlNode*> out;
    wrapped_children(table, "tr", out, 0);
    return out;
}

std::vector<const xmlNode*> row_cells(const xmlNode* row) {
    std::vector<const xmlNode*> out;
    wrapped_children(row, "tc", out, 0);
    return out;
}

bool is_drop_cap(const xmlNode* paragraph) {
    // Decided by the frame property alone; the length of the paragraph's text is not checked.
    const QString kind = attr(first_child_w(first_child_w(paragraph, "pPr"), "framePr"), "dropCap");
    return kind == QLatin1String("drop") || kind == QLatin1String("margin");
}

} // namespace qv::document_roundtrip::docx
