/*
 * Tests parsing, searching, editing and serialising of HTML through HtmlTree and HtmlNode, and the
 * parsing of style attributes. Most tests parse a short document, change it through node handles,
 * and compare the tree's text, attributes or HTML with literal strings. Handles refer to nodes
 * inside the tree, so a change made through one shows in the tree's own output. Two tests take
 * their rows from a slot of the same name ending in _data.
 */
#include "text/html_tree.h"
#include "text/style_declarations.h"

#include <QtTest>

using namespace qv;

// Qt Test runs the private slots in the order declared here, so a new test needs a declaration as
// well as a body. A slot ending in _data is not run as a test; it supplies the rows for the slot
// it is named after.
class TestHtmlTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_empty_is_invalid();
    void serialise_keeps_utf8_and_escapes();
    void find_data();
    void find();
    void attributes_round_trip_literal_values();
    void classes_edit();
    void style_declarations_parse_data();
    void style_declarations_parse();
    void style_edit_keeps_order_and_drops_empty();
    void text_and_text_nodes();
    void set_text_is_literal();
    void remove_elements_nested_matches();
    void unwrap_keeps_children_in_place();
    void unwrap_elements_nested();
    void moving_nodes();
    void moved_text_nodes_are_not_merged();
    void deep_nesting_is_handled();
    void null_handles_are_harmless();
};

// A null string and an empty one both give an invalid tree, while bare words are enough for a
// valid one: the parser adds the html and body elements around them. create() gives the same
// skeleton without any input.
void TestHtmlTree::parse_empty_is_invalid() {
    QVERIFY(!HtmlTree::parse(QString()).is_valid());
    QVERIFY(!HtmlTree::parse(QStringLiteral("")).is_valid());
    HtmlTree t = HtmlTree::parse(QStringLiteral("plain words"));
    QVERIFY(t.is_valid());
    QVERIFY(t.body());
    QCOMPARE(t.text(), QStringLiteral("plain words"));
    QVERIFY(t.root().is_element(QStringLiteral("html")));
    HtmlTree fresh = HtmlTree::create();
    QVERIFY(fresh.head() && fresh.body());
    fresh.body().append_element(QStringLiteral("p")).append_text(QStringLiteral("new"));
    QCOMPARE(fresh.to_html(), QStringLiteral("<html><head></head><body><p>new</p></body></html>"));
}

// Characters outside ASCII must come out as themselves, not as numeric entities, while <, > and &
// in text stay escaped. The second parse then shows that nothing was lost, including the double
// quotes inside the title.
void TestHtmlTree::serialise_keeps_utf8_and_escapes() {
    HtmlTree t = HtmlTree::parse(QStringLiteral(
        "<p title='a \"q\" &amp; b'>caf\u00e9 \u2022 &lt;tag&gt; &amp; \U0001F600</p>"));
    const QString html = t.to_html();
    QVERIFY2(html.contains(QStringLiteral("caf\u00e9 \u2022 &lt;tag&gt; &amp; \U0001F600")),
             qPrintable(html));
    // What comes out parses back to the same text and attribute.
    HtmlTree again = HtmlTree::parse(html);
    // `again` has to outlive this use of p, so it is kept in a variable and not parsed inline.
    const HtmlNode p = again.find_first(QStringLiteral("p"));
    QCOMPARE(p.text(), QStringLiteral("caf\u00e9 \u2022 <tag> & \U0001F600"));
    QCOMPARE(p.attribute(QStringLiteral("title")), QStringLiteral("a \"q\" & b"));
}

// Each row names the kind of search, its key, a value used only by "attrval", and the ids expected
// in document order. The rows all search the one document in find().
void TestHtmlTree::find_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("by name, document order") << "name"
                                             << "p"
                                             << "" << QStringList{"1", "3", "4"};
    // The source writes SPAN, and the lower-case key still finds it.
    QTest::newRow("by name, upper case in source") << "name"
                                                   << "span"
                                                   << "" << QStringList{"2"};
    // Element 2 has class='y x' and element 4 has class=x. Element 3 has class=xy, which must not
    // match "x".
    QTest::newRow("by class, one of several") << "class"
                                              << "x"
                                              << "" << QStringList{"2", "4"};
    QTest::newRow("by class, no substring match") << "class"
                                                  << "xy"
                                                  << "" << QStringList{"3"};
    // Elements 1 and 4 carry data-k with different values; the next row narrows this to 4 by
    // asking for the value "b".
    QTest::newRow("by attribute present") << "attr"
                                          << "data-k"
                                          << "" << QStringList{"1", "4"};
    QTest::newRow("by attribute value") << "attrval"
                                        << "data-k"
                                        << "b" << QStringList{"4"};
    QTest::newRow("nothing") << "name"
                             << "table"
                             << "" << QStringList{};
}

void TestHtmlTree::find() {
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, ids);
    // Ids and most other attributes are unquoted here, so the parser's handling of those is
    // covered too.
    HtmlTree t = HtmlTree::parse(QStringLiteral(
        "<div><p id=1 data-k=a>one <SPAN id=2 class='y x'>two</SPAN></p>"
        "<div><p id=3 class=xy>three</p><p id=4 class=x data-k=b>four</p></div></div>"));
    std::vector<HtmlNode> found;
    if (kind == QLatin1String("name")) {
        found = t.find_all(key);
    } else if (kind == QLatin1String("class")) {
        found = t.find_by_class(key);
    } else if (kind == QLatin1String("attr")) {
        found = t.find_by_attribute(key);
    } else {
        found = t.find_by_attribute(key, value);
    }
    // The ids are gathered in the order found, so the comparison checks order and duplicates as
    // well as membership.
    QStringList got;
    for (const HtmlNode& n : found) {
        got << n.attribute(QStringLiteral("id"));
    }
    QCOMPARE(got, ids);
}

// Attribute values passed in and out are plain text, not HTML source. Escaping belongs to
// serialising and parsing alone.
void TestHtmlTree::attributes_round_trip_literal_values() {
    HtmlTree t = HtmlTree::parse(QStringLiteral("<a href=x>link</a>"));
    HtmlNode a = t.find_first(QStringLiteral("a"));
    // The source has lower-case href, so this shows that the lookup ignores case.
    QVERIFY(a.has_attribute(QStringLiteral("HREF")));
    // The five characters "&amp;" are meant literally. to_html() has to escape their ampersand
    // again, or the second parse below would return a single "&".
    a.set_attribute(QStringLiteral("title"), QStringLiteral("&amp; \"<x>\""));
    QCOMPARE(a.attribute(QStringLiteral("title")), QStringLiteral("&amp; \"<x>\""));
    a.remove_attribute(QStringLiteral("href"));
    QCOMPARE(a.attribute_names(), QStringList{QStringLiteral("title")});
    HtmlTree again = HtmlTree::parse(t.to_html());
    QCOMPARE(again.find_first(QStringLiteral("a")).attribute(QStringLiteral("title")),
             QStringLiteral("&amp; \"<x>\""));
    QVERIFY(!again.find_first(QStringLiteral("a")).has_attribute(QStringLiteral("href")));
}

void TestHtmlTree::classes_edit() {
    HtmlTree t = HtmlTree::parse(QStringLiteral("<p class='  a   b a '>x</p>"));
    HtmlNode p = t.find_first(QStringLiteral("p"));
    // Runs of spaces separate names without creating empty ones, but the repeated "a" is kept in
    // the list.
    QCOMPARE(p.classes(), (QStringList{"a", "b", "a"}));
    // Both copies of "a" go, and the attribute is rewritten without the extra spaces.
    p.remove_class(QStringLiteral("a"));
    QCOMPARE(p.attribute(QStringLiteral("class")), QStringLiteral("b"));
    p.add_class(QStringLiteral("c"));
    // Adding a class that is already there changes nothing, so "c" appears once.
    p.add_class(QStringLiteral("c"));
    QCOMPARE(p.classes(), (QStringList{"b", "c"}));
    // An empty list removes the attribute itself and does not leave class="" behind.
    p.set_classes({});
    QVERIFY(!p.has_attribute(QStringLiteral("class")));
}

// Each row pairs a style attribute with the text expected after parsing and writing it again:
// "name: value" pieces joined by "; " with no trailing semicolon.
void TestHtmlTree::style_declarations_parse_data() {
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("serialised");
    QTest::newRow("nominal") << "color: red; font-size: 12pt"
                             << "color: red; font-size: 12pt";
    // Spaces around names and values are trimmed, and the pieces that are empty or only a space
    // are skipped.
    QTest::newRow("spaces and empty pieces") << " color :red ;; ;font-weight:bold;"
                                             << "color: red; font-weight: bold";
    // Only the first colon separates name and value, so the one in "http:" stays in the value.
    QTest::newRow("value keeps later colons") << "background:url(http://x/y)"
                                              << "background: url(http://x/y)";
    // The property "a" takes the later value 3 but keeps its place ahead of "b".
    QTest::newRow("later duplicate wins in first place") << "a: 1; b: 2; a: 3"
                                                         << "a: 3; b: 2";
    // "junk" has no colon and ": 4" has no name, so only "c: 5" is left.
    QTest::newRow("no colon or no name skipped") << "junk; : 4; c: 5"
                                                 << "c: 5";
    QTest::newRow("empty value dropped on writing") << "a: ; b: 2"
                                                    << "b: 2";
    QTest::newRow("empty") << ""
                           << "";
}

void TestHtmlTree::style_declarations_parse() {
    QFETCH(QString, style);
    QFETCH(QString, serialised);
    QCOMPARE(parse_style_declarations(style).to_string(), serialised);
}

// Changing a property keeps its position, and a new one goes at the end. This way an edit leaves
// the rest of the attribute in its order.
void TestHtmlTree::style_edit_keeps_order_and_drops_empty() {
    HtmlTree t = HtmlTree::parse(QStringLiteral("<p style='color: red; font-size: 9pt'>x</p>"));
    HtmlNode p = t.find_first(QStringLiteral("p"));
    p.set_style_property(QStringLiteral("color"), QStringLiteral("blue"));
    p.set_style_property(QStringLiteral("margin"), QStringLiteral("0"));
    QCOMPARE(p.attribute(QStringLiteral("style")),
             QStringLiteral("color: blue; font-size: 9pt; margin: 0"));
    QCOMPARE(p.style_property(QStringLiteral("font-size")), QStringLiteral("9pt"));
    // Once the last of the three properties is removed, the style attribute must disappear too.
    p.remove_style_property(QStringLiteral("color"));
    p.remove_style_property(QStringLiteral("font-size"));
    p.remove_style_property(QStringLiteral("margin"));
    QVERIFY(!p.has_attribute(QStringLiteral("style")));
    StyleDeclarations d;
    // A property with a null value is not written, so these declarations count as empty and
    // set_style() adds no attribute.
    d.set(QStringLiteral("a"), QString());
    p.set_style(d);
    QVERIFY(!p.has_attribute(QStringLiteral("style")));
}

void TestHtmlTree::text_and_text_nodes() {
    HtmlTree t = HtmlTree::parse(
        QStringLiteral("<body><p>a<b>b</b><!-- hidden -->c</p><p> </p><p>d</p></body>"));
    // text() joins the text nodes as they stand: "abc", the single space from the second
    // paragraph, then "d". Nothing is added at paragraph ends, and the comment is left out.
    QCOMPARE(t.text(), QStringLiteral("abc d"));
    QCOMPARE(t.text_nodes(), (QStringList{"a", "b", "c", " ", "d"}));
    // Called on a node, text_nodes() stays within that node, so the space and "d" are absent.
    QCOMPARE(t.find_first(QStringLiteral("p")).text_nodes(), (QStringList{"a", "b", "c"}));
}

void TestHtmlTree::set_text_is_literal() {
    HtmlTree t = HtmlTree::parse(QStringLiteral("<p>old <b>bold</b></p>"));
    HtmlNode p = t.find_first(QStringLiteral("p"));
    // Replaces all the children, the old <b> included, with the given characters as one piece of
    // text. No <i> element may come from it, as the two searches below check.
    p.set_text(QStringLiteral("<i>&amp;</i>"));
    QCOMPARE(p.text(), QStringLiteral("<i>&amp;</i>"));
    QVERIFY(t.find_all(QStringLiteral("b")).empty());
    QVERIFY(t.find_all(QStringLiteral("i")).empty());
    // The ampersand of the literal "&amp;" is escaped once more, giving "&amp;amp;".
    QVERIFY(p.to_html().contains(QStringLiteral("&lt;i&gt;&amp;amp;&lt;/i&gt;")));
    HtmlNode text = p.first_child();
    QVERIFY(text.is_text());
    // set_text() also works on a text node directly, and the paragraph then shows the new text,
    // escaped.
    text.set_text(QStringLiteral("a & b"));
    QCOMPARE(p.inner_html(), QStringLiteral("a &amp; b"));
}

void TestHtmlTree::remove_elements_nested_matches() {
    HtmlTree t = HtmlTree::parse(
        QStringLiteral("<div><object><embed src=x><object>inner</object></object><p>keep</p>"
                       "<script>a()</script><iframe></iframe></div>"));
    // The three removals counted are the outer object, the script and the iframe. The inner object
    // and the embed also match, but they are gone with their ancestor.
    const int removed = t.remove_elements([](const HtmlNode& n) {
        const QString name = n.name();
        return name == "object" || name == "embed" || name == "script" || name == "iframe";
    });
    // The inner object and embed go with the outer object, counted once.
    QCOMPARE(removed, 3);
    QCOMPARE(t.text(), QStringLiteral("keep"));
    QVERIFY(t.find_all(QStringLiteral("embed")).empty());
}

void TestHtmlTree::unwrap_keeps_children_in_place() {
    HtmlTree t = HtmlTree::parse(QStringLiteral("<p>a<span>b<b>c</b>d</span>e</p>"));
    // Only the span goes; its children "b", <b> and "d" take its place in the same order, between
    // "a" and "e".
    t.find_first(QStringLiteral("span")).unwrap();
    QCOMPARE(t.find_first(QStringLiteral("p")).inner_html(), QStringLiteral("ab<b>c</b>de"));
}

void TestHtmlTree::unwrap_elements_nested() {
    HtmlTree t = HtmlTree::parse(
        QStringLiteral("<div class=w><div class=w><p>x</p></div><p>y</p></div><p>z</p>"));
    // Unlike removal, unwrapping the outer div leaves the inner one in the tree, so both matches
    // are handled and the count is 2.
    QCOMPARE(t.unwrap_elements([](const HtmlNode& n) { return n.has_class("w"); }), 2);
    QCOMPARE(t.body().inner_html(), QStringLiteral("<p>x</p><p>y</p><p>z</p>"));
}

void TestHtmlTree::moving_nodes() {
    HtmlTree t = HtmlTree::parse(QStringLiteral("<div id=a><p id=b>x</p></div><p id=c>y</p>"));
    // The handles a, b and c are taken before the moves and used after them, so the test also
    // depends on handles staying valid when their nodes change place.
    HtmlNode a = t.find_first(QStringLiteral("div"));
    HtmlNode b = t.find_by_attribute(QStringLiteral("id"), QStringLiteral("b")).front();
    HtmlNode c = t.find_by_attribute(QStringLiteral("id"), QStringLiteral("c")).front();
    // A node can't go inside itself or its own descendant.
    QVERIFY(!b.append_child(a));
    QVERIFY(!a.append_child(a));
    // Appending a node that already has a parent moves it: c leaves the body and becomes the last
    // child of a, after b.
    QVERIFY(a.append_child(c));
    // Puts c in front of b, so the order within a becomes c, b.
    QVERIFY(b.insert_before(c));
    QCOMPARE(t.body().inner_html(),
             QStringLiteral("<div id=\"a\"><p id=\"c\">y</p><p id=\"b\">x</p></div>"));
    // Creates a new element in front of c and returns its handle. The name is given as "UL" and
    // comes back in lower case below.
    HtmlNode ul = c.insert_element_before(QStringLiteral("UL"));
    ul.append_element(QStringLiteral("li")).append_text(QStringLiteral("item"));
    QCOMPARE(a.child_elements().front().name(), QStringLiteral("ul"));
    QCOMPARE(a.to_html(), QStringLiteral("<div id=\"a\"><ul><li>item</li></ul><p id=\"c\">y</p>"
                                         "<p id=\"b\">x</p></div>"));
}

void TestHtmlTree::moved_text_nodes_are_not_merged() {
    HtmlTree t = HtmlTree::parse(QStringLiteral("<p>one</p><p>two</p>"));
    auto ps = t.find_all(QStringLiteral("p"));
    HtmlNode first_text = ps[0].first_child();
    HtmlNode second_text = ps[1].first_child();
    // Moves the text of the second paragraph behind that of the first, which puts two text nodes
    // side by side. If they were joined, one of the two handles would no longer stand for its own
    // node.
    QVERIFY(ps[0].append_child(second_text));
    // Both handles still work and are distinct nodes.
    QCOMPARE(first_text.text(), QStringLiteral("one"));
    QCOMPARE(second_text.text(), QStringLiteral("two"));
    // Two children confirm that the nodes stay separate, while text() reads them as one run.
    QCOMPARE(ps[0].children().size(), size_t(2));
    QCOMPARE(ps[0].text(), QStringLiteral("onetwo"));
}

// The 20000 divs are never closed in the source, so the parser has to close them itself. At this
// depth, code that calls itself once for each level could run out of stack, so searching,
// serialising and unwrapping are all tried.
void TestHtmlTree::deep_nesting_is_handled() {
    const int depth = 20000;
    QString html;
    for (int i = 0; i < depth; ++i) {
        html += QStringLiteral("<div>");
    }
    html += QStringLiteral("deep<p>after</p>");
    HtmlTree t = HtmlTree::parse(html);
    QVERIFY(t.is_valid());
    // Nothing past a deep nesting level is lost.
    QCOMPARE(t.text(), QStringLiteral("deepafter"));
    QVERIFY(!t.find_all(QStringLiteral("div")).empty());
    QVERIFY(t.to_html().contains(QStringLiteral("deep")));
    // The exact count shows that no div was dropped by the parser or missed by the walk, and the
    // next line that their contents survived in order.
    QCOMPARE(t.unwrap_elements([](const HtmlNode& n) { return n.name() == "div"; }), depth);
    QCOMPARE(t.body().inner_html(), QStringLiteral("deep<p>after</p>"));
}

// A default-constructed node or tree accepts calls without crashing: reads give empty results, and
// edits do nothing.
void TestHtmlTree::null_handles_are_harmless() {
    HtmlNode n;
    QVERIFY(n.is_null());
    QCOMPARE(n.name(), QString());
    QCOMPARE(n.text(), QString());
    QVERIFY(n.find_all(QStringLiteral("p")).empty());
    // Appending to a null node gives back another null handle, so chained calls on it also meet a
    // null node.
    QVERIFY(!n.append_element(QStringLiteral("p")));
    // These three calls return nothing to compare; the check is that the test gets past them.
    n.set_attribute(QStringLiteral("a"), QStringLiteral("b"));
    n.remove();
    n.unwrap();
    QCOMPARE(n.to_html(), QString());
    HtmlTree invalid;
    QVERIFY(!invalid.root());
    QCOMPARE(invalid.to_html(), QString());
    // The predicate accepts any node, so the result 0 means that there was none to visit.
    QCOMPARE(invalid.remove_elements([](const HtmlNode&) { return true; }), 0);
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestHtmlTree)
#include "test_html_tree.moc"
