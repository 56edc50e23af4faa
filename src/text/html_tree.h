#pragma once

#include "text/style_declarations.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace qv {

// A handle to one node of an HtmlTree: an element, a text node or another
// kind. Handles do not own anything; they stay valid while their tree lives
// and the node (or an ancestor) has not been removed. Every method is safe on
// a null handle and on a node of the wrong kind (it does nothing or returns an
// empty value).
class HtmlNode {
public:
    enum class Kind { Null, Element, Text, Comment, Other };
    using Predicate = std::function<bool(const HtmlNode&)>;

    HtmlNode() = default;
    explicit HtmlNode(_xmlNode* node) : node_(node) {}

    Kind kind() const;
    bool is_null() const { return node_ == nullptr; }
    explicit operator bool() const { return node_ != nullptr; }
    bool is_element() const { return kind() == Kind::Element; }
    // An element with the given (lower-case) name.
    bool is_element(const QString& name) const;
    // A text node; CDATA sections (the content of script and style) count too.
    bool is_text() const { return kind() == Kind::Text; }

    // Lower-case element name; empty for other nodes.
    QString name() const;
    void set_name(const QString& name);

    bool has_attribute(const QString& name) const;
    QString attribute(const QString& name) const;
    void set_attribute(const QString& name, const QString& value);
    void remove_attribute(const QString& name);
    QStringList attribute_names() const;

    // The class attribute split at white space.
    QStringList classes() const;
    bool has_class(const QString& cls) const;
    // Writes the class attribute, or removes it for an empty list.
    void set_classes(const QStringList& classes);
    void add_class(const QString& cls);
    void remove_class(const QString& cls);

    // The style attribute as declarations (parse_style_declarations).
    StyleDeclarations style() const;
    // Writes the style attribute, or removes it when nothing would be written.
    void set_style(const StyleDeclarations& style);
    QString style_property(const QString& name) const;
    void set_style_property(const QString& name, const QString& value);
    void remove_style_property(const QString& name);

    // A text node's content, or all text below an element, concatenated.
    QString text() const;
    // The content of every text node below (or of this text node), in order.
    QStringList text_nodes() const;
    // A text node gets new content; an element's children are replaced by one
    // text node. The text is taken literally (no entity parsing).
    void set_text(const QString& text);

    HtmlNode parent() const;
    HtmlNode first_child() const;
    HtmlNode last_child() const;
    HtmlNode next_sibling() const;
    HtmlNode previous_sibling() const;
    std::vector<HtmlNode> children() const;
    std::vector<HtmlNode> child_elements() const;

    // Descendant elements in document order (this node excluded).
    std::vector<HtmlNode> find_all(const QString& name) const;
    std::vector<HtmlNode> find_all_if(const Predicate& pred) const;
    HtmlNode find_first(const QString& name) const;
    std::vector<HtmlNode> find_by_class(const QString& cls) const;
    // Elements carrying the attribute (with exactly that value when given).
    std::vector<HtmlNode>
    find_by_attribute(const QString& name,
                      const std::optional<QString>& value = std::nullopt) const;
    // Descendant text nodes in document order.
    std::vector<HtmlNode> find_text_nodes() const;

    // New nodes of this node's document.
    HtmlNode append_element(const QString& name);
    HtmlNode append_text(const QString& text);
    HtmlNode insert_element_before(const QString& name);
    HtmlNode insert_text_before(const QString& text);
    // Moves an existing node of the same tree. Refused (false) when it would
    // put a node inside itself.
    bool append_child(HtmlNode node);
    bool insert_before(HtmlNode node);

    // Unlinks and frees this node with its subtree; this handle and handles
    // to its descendants become invalid.
    void remove();
    // Replaces this element by its children and frees it.
    void unwrap();
    void remove_children();

    // Outer HTML of this node; inner HTML of its children.
    QString to_html(bool pretty = false) const;
    QString inner_html(bool pretty = false) const;

    _xmlNode* raw() const { return node_; }
    bool operator==(const HtmlNode& other) const { return node_ == other.node_; }
    bool operator!=(const HtmlNode& other) const { return node_ != other.node_; }

private:
    _xmlNode* node_ = nullptr;
};

// An HTML document parsed by libxml2's forgiving HTML parser (UTF-8, never
// touching the network, errors and warnings silenced). Owns the document;
// move-only. Keep the tree in a variable while its handles are in use:
// `for (auto n : HtmlTree::parse(html).find_all("p"))` would walk freed nodes.
class HtmlTree {
public:
    HtmlTree();
    ~HtmlTree();
    HtmlTree(HtmlTree&&) noexcept;
    HtmlTree& operator=(HtmlTree&&) noexcept;
    HtmlTree(const HtmlTree&) = delete;
    HtmlTree& operator=(const HtmlTree&) = delete;

    // An empty text or one the parser gives up on yields an invalid tree.
    static HtmlTree parse(const QString& html);
    // A valid document with an empty head and body.
    static HtmlTree create();
    static HtmlTree parse_utf8(const QByteArray& html);

    bool is_valid() const { return doc_ != nullptr; }

    // The html element, and head and body (null when absent).
    HtmlNode root() const;
    HtmlNode head() const;
    HtmlNode body() const;

    std::vector<HtmlNode> find_all(const QString& name) const;
    std::vector<HtmlNode> find_all_if(const HtmlNode::Predicate& pred) const;
    HtmlNode find_first(const QString& name) const;
    std::vector<HtmlNode> find_by_class(const QString& cls) const;
    std::vector<HtmlNode>
    find_by_attribute(const QString& name,
                      const std::optional<QString>& value = std::nullopt) const;

    // Removes (or unwraps) every element matching pred in one pass, never
    // looking inside a removed element, so nested matches are safe. Returns
    // how many were removed.
    int remove_elements(const HtmlNode::Predicate& pred);
    int unwrap_elements(const HtmlNode::Predicate& pred);

    QString text() const;
    QStringList text_nodes() const;

    // The whole document as HTML.
    QString to_html(bool pretty = false) const;

    _xmlDoc* raw() const { return doc_.get(); }

private:
    struct DocDeleter {
        void operator()(_xmlDoc* doc) const;
    };
    HtmlNode document_node() const;
    std::unique_ptr<_xmlDoc, DocDeleter> doc_;
};

} // namespace qv
