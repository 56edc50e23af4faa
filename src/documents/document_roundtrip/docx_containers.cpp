#include "documents/document_roundtrip/docx_containers.h"

#include "documents/document_roundtrip/docx_model.h"

#include <libxml/tree.h>

#include <cstring>

namespace qv::document_roundtrip::docx {

namespace {

// Shapes inside shapes inside tables: deeper than this is damage.
constexpr int MAX_SEARCH_DEPTH = 32;

bool named(const xmlNode* node, const char* local) {
    return node && node->type == XML_ELEMENT_NODE && node->name &&
           std::strcmp(reinterpret_cast<const char*>(node->name), local) == 0;
}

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
            for (const xmlNode* branch = c->children; branch && !found; branch = branch->next) {
                if (named(branch, "Choice")) {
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
        } else if (!is_w(c, "p") && !is_w(c, "tbl")) {
            // A nested paragraph or table is read as a block of its own.
            find_text_boxes(c, out, depth + 1);
        }
    }
}

// The children named `local` of a container, looking through content
// controls and custom XML wrapped around them.
void wrapped_children(const xmlNode* container, const char* local, std::vector<const xmlNode*>& out,
                      int depth) {
    if (!container || depth > MAX_SEARCH_DEPTH) {
        return;
    }
    for (const xmlNode* c = container->children; c; c = c->next) {
        if (is_w(c, local)) {
            out.push_back(c);
        } else if (is_w(c, "sdt")) {
            wrapped_children(first_child_w(c, "sdtContent"), local, out, depth + 1);
        } else if (is_w(c, "customXml")) {
            wrapped_children(c, local, out, depth + 1);
        }
    }
}

} // namespace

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
    const QString kind = attr(first_child_w(first_child_w(paragraph, "pPr"), "framePr"), "dropCap");
    return kind == QLatin1String("drop") || kind == QLatin1String("margin");
}

} // namespace qv::document_roundtrip::docx
