/*
 * Parses HTML with libxml2 and offers lookup, editing and output through light node handles.
 * HtmlTree owns the libxml2 document, while an HtmlNode is just a pointer into it, so a change
 * made through one handle shows at once through the others. Queries go through next_in_order,
 * which walks the tree without recursion, either directly or by way of walk_below. Edits create
 * nodes in the same document and hook them in with link_before or link_last. Class and style
 * methods read the whole attribute, change a parsed copy and write it back. Strings cross between
 * QString and libxml2 as UTF-8.
 */
#include "text/html_tree.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <QRegularExpression>

namespace qv {

namespace {

// The result points into b's buffer. A temporary passed here lives until the end of the full
// expression, so X(name.toUtf8()) works as a call argument but must not be stored in a variable.
const xmlChar* X(const QByteArray& b) {
    return reinterpret_cast<const xmlChar*>(b.constData());
}

// A null pointer becomes a null QString, so a missing libxml2 value reads as empty text.
QString from_xml(const xmlChar* s) {
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

bool is_text_type(const xmlNode* n) {
    return n && (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE);
}

// Depth-first successor of n below stop; only elements (and the document
// itself) are entered, so entity references and attributes are never walked.
xmlNode* next_in_order(xmlNode* n, const xmlNode* stop, bool descend) {
    if (descend && n->children &&
        (n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE ||
         n->type == XML_HTML_DOCUMENT_NODE)) {
        return n->children;
    }
    // Climbs until some ancestor has a next sibling. In <div><p>a</p></div><i></i> below stop, the
    // text "a" has no sibling, nor has p, but div has, so i comes next. The test against stop
    // precedes the sibling test, which keeps the walk from leaking into the siblings of stop.
    while (n && n != stop) {
        if (n->next) {
            return n->next;
        }
        n = n->parent;
    }
    return nullptr;
}

// Visits the nodes below top, not top itself. The successor is worked out after visit returns, so
// visit must not unlink, free or move the node it gets; remove_elements and unwrap_elements run
// their own loops for that reason.
template <typename F> void walk_below(xmlNode* top, F&& visit) {
    if (!top) {
        return;
    }
    for (xmlNode* n = next_in_order(top, top, true); n; n = next_in_order(n, top, true)) {
        visit(n);
    }
}

// A node counts as inside itself, because the climb starts at n. append_child relies on this to
// refuse adding a node to itself.
bool is_inside(const xmlNode* n, const xmlNode* ancestor) {
    for (const xmlNode* p = n; p; p = p->parent) {
        if (p == ancestor) {
            return true;
        }
    }
    return false;
}

// Links n before ref without merging adjacent text nodes, so handles to
// moved text nodes stay valid.
void link_before(xmlNode* ref, xmlNode* n) {
    // Unlinking must come before ref's links are read. With siblings a and b, moving a before b
    // while b->prev still named a would make a its own predecessor.
    xmlUnlinkNode(n);
    n->parent = ref->parent;
    n->prev = ref->prev;
    n->next = ref;
    if (ref->prev) {
        ref->prev->next = n;
    } else if (ref->parent) {
        ref->parent->children = n;
    }
    // The parent's last pointer needs no update, since ref still follows n. The doc field is not
    // touched either, so callers must pass a node of the same document.
    ref->prev = n;
}

void link_last(xmlNode* parent, xmlNode* n) {
    // Unlinking first also covers n already being the last child: parent->last then names its
    // predecessor, or null, before it is read below.
    xmlUnlinkNode(n);
    n->parent = parent;
    n->next = nullptr;
    n->prev = parent->last;
    if (parent->last) {
        parent->last->next = n;
    } else {
        parent->children = n;
    }
    parent->last = n;
}

QString dump_node(xmlDoc* doc, xmlNode* node, bool pretty) {
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    if (!out) {
        return QString();
    }
    htmlNodeDumpFormatOutput(out, doc, node, "UTF-8", pretty ? 1 : 0);
    xmlOutputBufferFlush(out);
    // fromUtf8 copies the bytes, which has to happen before the close below frees the buffer they
    // lie in.
    const QString result =
        QString::fromUtf8(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)),
                          int(xmlOutputBufferGetSize(out)));
    xmlOutputBufferClose(out);
    return result;
}

// The new node belongs to context's document but is not linked anywhere yet; the caller must link
// it, or nothing will free it. Names are lower-cased to match what name() reports.
xmlNode* new_element(xmlNode* context, const QString& name) {
    if (!context || name.isEmpty()) {
        return nullptr;
    }
    return xmlNewDocNode(context->doc, nullptr, X(name.toLower().toUtf8()), nullptr);
}

xmlNode* new_text(xmlNode* context, const QString& text) {
    if (!context) {
        return nullptr;
    }
    // A document's own doc field points to itself, so a document node works as context just as an
    // element does.
    return xmlNewDocText(context->doc, X(text.toUtf8()));
}

// Only these types use children and last as an editable child list here. Text nodes and comments
// are turned away, so the methods that test this first return empty results or do nothing for
// them.
bool can_hold_children(const xmlNode* n) {
    return n && (n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE ||
                 n->type == XML_HTML_DOCUMENT_NODE);
}

} // namespace

// ---- HtmlNode ----

HtmlNode::Kind HtmlNode::kind() const {
    if (!node_) {
        return Kind::Null;
    }
    // Document and doctype nodes fall to Other, so is_element() is false for them even though a
    // document node can hold children.
    switch (node_->type) {
    case XML_ELEMENT_NODE:
        return Kind::Element;
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
        return Kind::Text;
    case XML_COMMENT_NODE:
        return Kind::Comment;
    default:
        return Kind::Other;
    }
}

bool HtmlNode::is_element(const QString& name) const {
    // The comparison ignores ASCII case, so "DIV" and "div" both match.
    return is_element() && xmlStrcasecmp(node_->name, X(name.toUtf8())) == 0;
}

QString HtmlNode::name() const {
    return is_element() ? from_xml(node_->name).toLower() : QString();
}

void HtmlNode::set_name(const QString& name) {
    if (is_element() && !name.isEmpty()) {
        // Renames in place: attributes, children and existing handles to the element are kept.
        xmlNodeSetName(node_, X(name.toLower().toUtf8()));
    }
}

bool HtmlNode::has_attribute(const QString& name) const {
    return is_element() && xmlHasProp(node_, X(name.toLower().toUtf8())) != nullptr;
}

QString HtmlNode::attribute(const QString& name) const {
    if (!is_element()) {
        return QString();
    }
    // xmlGetProp returns an allocated copy, or null when the attribute is absent. The copy is
    // converted before it is freed, and an absent attribute gives a null QString. Callers that
    // must tell absent from empty use has_attribute.
    xmlChar* v = xmlGetProp(node_, X(name.toLower().toUtf8()));
    const QString out = from_xml(v);
    xmlFree(v);
    return out;
}

void HtmlNode::set_attribute(const QString& name, const QString& value) {
    if (is_element() && !name.isEmpty()) {
        // xmlSetProp takes the value literally; the serialiser escapes it.
        xmlSetProp(node_, X(name.toLower().toUtf8()), X(value.toUtf8()));
    }
}

void HtmlNode::remove_attribute(const QString& name) {
    if (!is_element()) {
        return;
    }
    if (xmlAttr* a = xmlHasProp(node_, X(name.toLower().toUtf8()))) {
        xmlRemoveProp(a);
    }
}

QStringList HtmlNode::attribute_names() const {
    QStringList out;
    if (is_element()) {
        for (xmlAttr* a = node_->properties; a; a = a->next) {
            out << from_xml(a->name);
        }
    }
    return out;
}

QStringList HtmlNode::classes() const {
    static const QRegularExpression ws(QStringLiteral("\\s+"));
    // SkipEmptyParts drops the empty pieces that leading or trailing white space would give, so "
    // a  b " yields just "a" and "b".
    return attribute(QStringLiteral("class")).split(ws, Qt::SkipEmptyParts);
}

bool HtmlNode::has_class(const QString& cls) const {
    return classes().contains(cls);
}

void HtmlNode::set_classes(const QStringList& classes) {
    if (classes.isEmpty()) {
        remove_attribute(QStringLiteral("class"));
    } else {
        set_attribute(QStringLiteral("class"), classes.join(QLatin1Char(' ')));
    }
}

// An element that already has the class keeps its attribute text untouched. Otherwise the list is
// rewritten with single spaces: adding "c" to "a  b" gives "a b c".
void HtmlNode::add_class(const QString& cls) {
    QStringList c = classes();
    if (!c.contains(cls)) {
        c << cls;
        set_classes(c);
    }
}

void HtmlNode::remove_class(const QString& cls) {
    QStringList c = classes();
    // removeAll takes out repeated names too: removing "a" from "a b a" leaves "b". When no name
    // is left, set_classes drops the attribute.
    if (c.removeAll(cls) > 0) {
        set_classes(c);
    }
}

StyleDeclarations HtmlNode::style() const {
    return parse_style_declarations(attribute(QStringLiteral("style")));
}

void HtmlNode::set_style(const StyleDeclarations& style) {
    // The test is on the written text rather than on style.empty(), because declarations with
    // empty values are counted there but not written.
    const QString text = style.to_string();
    if (text.isEmpty()) {
        remove_attribute(QStringLiteral("style"));
    } else {
        set_attribute(QStringLiteral("style"), text);
    }
}

QString HtmlNode::style_property(const QString& name) const {
    return style().value(name);
}

// An empty value in effect deletes the property, since to_string leaves it out: setting "color" to
// "" on "color: red" removes the whole style attribute. The rest of the attribute is rewritten in
// the form to_string gives.
void HtmlNode::set_style_property(const QString& name, const QString& value) {
    StyleDeclarations s = style();
    s.set(name, value);
    set_style(s);
}

void HtmlNode::remove_style_property(const QString& name) {
    StyleDeclarations s = style();
    // If the name is not found, the attribute keeps its original spelling and spacing.
    if (s.remove(name)) {
        set_style(s);
    }
}

// A document node gives an empty string here, as it is neither text nor element; HtmlTree::text
// collects the text nodes instead.
QString HtmlNode::text() const {
    if (is_text_type(node_)) {
        return from_xml(node_->content);
    }
    QString out;
    if (is_element()) {
        walk_below(node_, [&](xmlNode* n) {
            if (is_text_type(n)) {
                out += from_xml(n->content);
            }
        });
    }
    return out;
}

QStringList HtmlNode::text_nodes() const {
    QStringList out;
    if (is_text_type(node_)) {
        out << from_xml(node_->content);
    } else if (is_element()) {
        walk_below(node_, [&](xmlNode* n) {
            if (is_text_type(n)) {
                out << from_xml(n->content);
            }
        });
    }
    return out;
}

void HtmlNode::set_text(const QString& text) {
    if (is_text_type(node_)) {
        // For text nodes libxml2 stores the content as given.
        xmlNodeSetContent(node_, X(text.toUtf8()));
    } else if (is_element()) {
        // The old children are freed, so handles to them become invalid. An empty text then leaves
        // the element with no child at all, not with an empty text node.
        remove_children();
        if (!text.isEmpty()) {
            append_text(text);
        }
    }
}

HtmlNode HtmlNode::parent() const {
    // The root element's parent is the document, which is reported as a null handle, so a loop
    // climbing through parent() ends at the root.
    if (!node_ || !node_->parent || node_->parent->type != XML_ELEMENT_NODE) {
        return HtmlNode();
    }
    return HtmlNode(node_->parent);
}

HtmlNode HtmlNode::first_child() const {
    return HtmlNode(can_hold_children(node_) ? node_->children : nullptr);
}

HtmlNode HtmlNode::last_child() const {
    return HtmlNode(can_hold_children(node_) ? node_->last : nullptr);
}

HtmlNode HtmlNode::next_sibling() const {
    return HtmlNode(node_ ? node_->next : nullptr);
}

HtmlNode HtmlNode::previous_sibling() const {
    return HtmlNode(node_ ? node_->prev : nullptr);
}

// The list is a snapshot, so a caller may move the children while looping over it, which would
// upset a loop built on next_sibling(). Handles to freed children are still invalid.
std::vector<HtmlNode> HtmlNode::children() const {
    std::vector<HtmlNode> out;
    if (can_hold_children(node_)) {
        for (xmlNode* c = node_->children; c; c = c->next) {
            out.emplace_back(c);
        }
    }
    return out;
}

std::vector<HtmlNode> HtmlNode::child_elements() const {
    std::vector<HtmlNode> out;
    if (can_hold_children(node_)) {
        for (xmlNode* c = node_->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) {
                out.emplace_back(c);
            }
        }
    }
    return out;
}

std::vector<HtmlNode> HtmlNode::find_all_if(const Predicate& pred) const {
    std::vector<HtmlNode> out;
    if (can_hold_children(node_)) {
        walk_below(node_, [&](xmlNode* n) {
            if (n->type == XML_ELEMENT_NODE && pred(HtmlNode(n))) {
                out.emplace_back(n);
            }
        });
    }
    return out;
}

std::vector<HtmlNode> HtmlNode::find_all(const QString& name) const {
    // Held in a local because X() only borrows its buffer, and so the name is converted once
    // rather than for each node.
    const QByteArray wanted = name.toLower().toUtf8();
    std::vector<HtmlNode> out;
    if (can_hold_children(node_)) {
        walk_below(node_, [&](xmlNode* n) {
            if (n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, X(wanted)) == 0) {
                out.emplace_back(n);
            }
        });
    }
    return out;
}

HtmlNode HtmlNode::find_first(const QString& name) const {
    if (!can_hold_children(node_)) {
        return HtmlNode();
    }
    const QByteArray wanted = name.toLower().toUtf8();
    // Walks by hand instead of through walk_below, which has no way to stop at the first match.
    for (xmlNode* n = next_in_order(node_, node_, true); n; n = next_in_order(n, node_, true)) {
        if (n->type == XML_ELEMENT_NODE && xmlStrcasecmp(n->name, X(wanted)) == 0) {
            return HtmlNode(n);
        }
    }
    return HtmlNode();
}

std::vector<HtmlNode> HtmlNode::find_by_class(const QString& cls) const {
    return find_all_if([&](const HtmlNode& n) { return n.has_class(cls); });
}

std::vector<HtmlNode> HtmlNode::find_by_attribute(const QString& name,
                                                  const std::optional<QString>& value) const {
    return find_all_if([&](const HtmlNode& n) {
        // The presence test comes first because attribute() is empty for a missing attribute;
        // without it, searching for the value "" would match elements that lack the attribute.
        return n.has_attribute(name) && (!value || n.attribute(name) == *value);
    });
}

std::vector<HtmlNode> HtmlNode::find_text_nodes() const {
    std::vector<HtmlNode> out;
    if (can_hold_children(node_)) {
        walk_below(node_, [&](xmlNode* n) {
            if (is_text_type(n)) {
                out.emplace_back(n);
            }
        });
    }
    return out;
}

HtmlNode HtmlNode::append_element(const QString& name) {
    if (!can_hold_children(node_)) {
        return HtmlNode();
    }
    xmlNode* n = new_element(node_, name);
    if (n) {
        link_last(node_, n);
    }
    return HtmlNode(n);
}

HtmlNode HtmlNode::append_text(const QString& text) {
    if (!can_hold_children(node_)) {
        return HtmlNode();
    }
    xmlNode* n = new_text(node_, text);
    if (n) {
        link_last(node_, n);
    }
    return HtmlNode(n);
}

// Needs a parent to link into. For the root element that is the document, so the new element
// becomes a sibling of the root.
HtmlNode HtmlNode::insert_element_before(const QString& name) {
    if (!node_ || !node_->parent) {
        return HtmlNode();
    }
    xmlNode* n = new_element(node_, name);
    if (n) {
        link_before(node_, n);
    }
    return HtmlNode(n);
}

HtmlNode HtmlNode::insert_text_before(const QString& text) {
    if (!node_ || !node_->parent) {
        return HtmlNode();
    }
    xmlNode* n = new_text(node_, text);
    if (n) {
        link_before(node_, n);
    }
    return HtmlNode(n);
}

bool HtmlNode::append_child(HtmlNode node) {
    xmlNode* n = node.node_;
    // Moving nodes between documents is refused because linking leaves doc unchanged. The
    // is_inside test stops a loop in the tree: putting a div into its own p would cut both off
    // from the document and make each an ancestor of the other.
    if (!can_hold_children(node_) || !n || n->doc != node_->doc || is_inside(node_, n)) {
        return false;
    }
    link_last(node_, n);
    return true;
}

bool HtmlNode::insert_before(HtmlNode node) {
    // The node may come from anywhere in the same tree, including this node's own siblings, since
    // link_before unlinks it first.
    xmlNode* n = node.node_;
    if (!node_ || !node_->parent || !n || n == node_ || n->doc != node_->doc ||
        is_inside(node_, n)) {
        return false;
    }
    link_before(node_, n);
    return true;
}

void HtmlNode::remove() {
    // The document node is owned by HtmlTree::doc_ and freed by its deleter, so it must not be
    // freed here.
    if (!node_ || node_->type == XML_DOCUMENT_NODE || node_->type == XML_HTML_DOCUMENT_NODE) {
        return;
    }
    xmlUnlinkNode(node_);
    xmlFreeNode(node_);
    // Clears this handle only; copies of it still hold the old pointer.
    node_ = nullptr;
}

void HtmlNode::unwrap() {
    if (!is_element() || !node_->parent) {
        return;
    }
    // Takes the first child each time and puts it right before this node, so order is kept: b
    // holding x and i, followed by y, becomes x, i, b, y, and then b is freed. Emptying the node
    // first matters because remove() frees whatever is still below it.
    while (xmlNode* c = node_->children) {
        link_before(node_, c);
    }
    remove();
}

void HtmlNode::remove_children() {
    if (!can_hold_children(node_)) {
        return;
    }
    // The first child is read anew on each round, as the node just freed can no longer supply its
    // next pointer.
    while (xmlNode* c = node_->children) {
        xmlUnlinkNode(c);
        xmlFreeNode(c);
    }
}

QString HtmlNode::to_html(bool pretty) const {
    if (!node_ || !node_->doc) {
        return QString();
    }
    return dump_node(node_->doc, node_, pretty);
}

QString HtmlNode::inner_html(bool pretty) const {
    QString out;
    if (can_hold_children(node_)) {
        for (xmlNode* c = node_->children; c; c = c->next) {
            out += dump_node(node_->doc, c, pretty);
        }
    }
    return out;
}

// ---- HtmlTree ----

void HtmlTree::DocDeleter::operator()(_xmlDoc* doc) const {
    xmlFreeDoc(doc);
}

HtmlTree::HtmlTree() = default;
HtmlTree::~HtmlTree() = default;
HtmlTree::HtmlTree(HtmlTree&&) noexcept = default;
HtmlTree& HtmlTree::operator=(HtmlTree&&) noexcept = default;

HtmlTree HtmlTree::parse(const QString& html) {
    return parse_utf8(html.toUtf8());
}

HtmlTree HtmlTree::create() {
    // Goes through the parser, so a created tree gets the same options and encoding setup as a
    // parsed one.
    return parse_utf8(QByteArrayLiteral("<html><head></head><body></body></html>"));
}

HtmlTree HtmlTree::parse_utf8(const QByteArray& html) {
    HtmlTree tree;
    if (html.isEmpty()) {
        return tree;
    }
    // No network, no messages on the console; the HTML parser loads no
    // external entities or DTDs in the first place. Without the "huge"
    // option everything after a nesting depth of 256 is silently dropped;
    // every walk of the tree here is iterative, so depth costs no stack.
    const int options =
        HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | XML_PARSE_HUGE;
    // doc_ takes ownership of the result. If the parser returns null, doc_ stays empty and
    // is_valid() is false.
    tree.doc_.reset(htmlReadMemory(html.constData(), html.size(), nullptr, "UTF-8", options));
    if (tree.doc_ && !tree.doc_->encoding) {
        // A declared encoding makes the serialiser write UTF-8 instead of
        // escaping every non-ASCII character.
        tree.doc_->encoding = xmlStrdup(reinterpret_cast<const xmlChar*>("UTF-8"));
    }
    return tree;
}

HtmlNode HtmlTree::document_node() const {
    // xmlDoc begins with the same fields as xmlNode (type, children, last, parent, siblings, doc),
    // so the tree walk can treat it as a node. Fields beyond those must not be read through this
    // handle. An invalid tree gives a null handle.
    return HtmlNode(reinterpret_cast<xmlNode*>(doc_.get()));
}

HtmlNode HtmlTree::root() const {
    return HtmlNode(doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr);
}

HtmlNode HtmlTree::head() const {
    for (const HtmlNode& c : root().child_elements()) {
        if (c.is_element(QStringLiteral("head"))) {
            return c;
        }
    }
    return HtmlNode();
}

HtmlNode HtmlTree::body() const {
    for (const HtmlNode& c : root().child_elements()) {
        if (c.is_element(QStringLiteral("body"))) {
            return c;
        }
    }
    // Falls back to a search at any depth when body is not a direct child of the root. On an
    // invalid tree root() is null, and both steps come out empty.
    return root().find_first(QStringLiteral("body"));
}

// Searching from the document node lets the html element itself match, which root().find_all would
// leave out.
std::vector<HtmlNode> HtmlTree::find_all(const QString& name) const {
    return document_node().find_all(name);
}

std::vector<HtmlNode> HtmlTree::find_all_if(const HtmlNode::Predicate& pred) const {
    return document_node().find_all_if(pred);
}

HtmlNode HtmlTree::find_first(const QString& name) const {
    return document_node().find_first(name);
}

std::vector<HtmlNode> HtmlTree::find_by_class(const QString& cls) const {
    return document_node().find_by_class(cls);
}

std::vector<HtmlNode> HtmlTree::find_by_attribute(const QString& name,
                                                  const std::optional<QString>& value) const {
    return document_node().find_by_attribute(name, value);
}

int HtmlTree::remove_elements(const HtmlNode::Predicate& pred) {
    if (!doc_) {
        return 0;
    }
    xmlNode* top = reinterpret_cast<xmlNode*>(doc_.get());
    int count = 0;
    xmlNode* n = next_in_order(top, top, true);
    while (n) {
        if (n->type == XML_ELEMENT_NODE && pred(HtmlNode(n))) {
            // The successor must be found before the node is freed, and with descend off, since
            // the nodes below it go too. A matching div inside a matching div is therefore neither
            // tested nor counted: the result is 1.
            xmlNode* next = next_in_order(n, top, false);
            xmlUnlinkNode(n);
            xmlFreeNode(n);
            ++count;
            n = next;
        } else {
            n = next_in_order(n, top, true);
        }
    }
    return count;
}

int HtmlTree::unwrap_elements(const HtmlNode::Predicate& pred) {
    if (!doc_) {
        return 0;
    }
    xmlNode* top = reinterpret_cast<xmlNode*>(doc_.get());
    int count = 0;
    xmlNode* n = next_in_order(top, top, true);
    while (n) {
        // The parent test repeats the condition in unwrap(), so a node is counted and stepped past
        // only when unwrap() really frees it.
        if (n->type == XML_ELEMENT_NODE && n->parent && pred(HtmlNode(n))) {
            // Continue with the first moved child, so matches inside are seen.
            xmlNode* next = n->children ? n->children : next_in_order(n, top, false);
            // With children, next is the first child, which now stands where n stood; the last
            // child is followed by n's old sibling. For two nested matching divs both are
            // unwrapped and the count is 2.
            HtmlNode(n).unwrap();
            ++count;
            n = next;
        } else {
            n = next_in_order(n, top, true);
        }
    }
    return count;
}

QString HtmlTree::text() const {
    QString out;
    for (const QString& t : text_nodes()) {
        out += t;
    }
    return out;
}

QStringList HtmlTree::text_nodes() const {
    // Content of script and style elements is included, as their CDATA nodes count as text.
    QStringList out;
    for (const HtmlNode& n : document_node().find_text_nodes()) {
        out << n.text();
    }
    return out;
}

QString HtmlTree::to_html(bool pretty) const {
    if (!doc_) {
        return QString();
    }
    QString out;
    // Goes over the document's top-level nodes and not just the root, so comments beside the html
    // element are written too.
    for (xmlNode* c = doc_->children; c; c = c->next) {
        out += dump_node(doc_.get(), c, pretty);
    }
    return out;
}

} // namespace qv
