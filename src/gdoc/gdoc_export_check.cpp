/*
 * Judges the raw bytes of an export answer before anything parses them, and later whether the
 * normalised HTML shows text. The tests in refusal run in a fixed order, from emptiness and
 * declared type through byte values and decoding to the search for a tag, and the first to fail
 * supplies the message. An empty string means the body passed.
 */
#include "gdoc/gdoc_export_check.h"

#include "text/html_tree.h"

#include <QTextCodec>

namespace qv {

namespace {

bool is_control_byte(unsigned char c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7f;
}

// An html or body start tag, in any letter case.
bool has_html_tag(const QByteArray& body) {
    // The bound keeps four bytes after the '<' inside the body, so a '<' near the end is not
    // compared past the data.
    for (int at = body.indexOf('<'); at >= 0 && at + 5 <= body.size();
         at = body.indexOf('<', at + 1)) {
        const char* tag = body.constData() + at + 1;
        if (qstrnicmp(tag, "html", 4) == 0 || qstrnicmp(tag, "body", 4) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

QString GdocExportCheck::refusal(const QByteArray& body, const QString& content_type) {
    if (body.isEmpty()) {
        return QStringLiteral("The document came back empty");
    }
    // Parameters are cut off first: "Text/HTML; charset=UTF-8" is compared as "text/html". A
    // missing type is let through to the tests on the bytes.
    const QString type = content_type.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (!type.isEmpty() && type != QLatin1String("text/html")) {
        return QStringLiteral("The answer is not a document (%1)").arg(type);
    }
    // A stray control character can sit in a real document's text; binary
    // data has zero bytes or control bytes all over (one in eight or so).
    qsizetype controls = 0;
    for (const char c : body) {
        if (c == '\0') {
            return QStringLiteral("The answer is not a document (binary bytes)");
        }
        controls += is_control_byte(static_cast<unsigned char>(c)) ? 1 : 0;
    }
    // Both limits must be passed: nine control bytes refuse a body of 8,999 bytes but not one of
    // 9,000, and eight are accepted at any size.
    if (controls > 8 && controls * 1000 > body.size()) {
        return QStringLiteral("The answer is not a document (binary bytes)");
    }
    QTextCodec::ConverterState state;
    // The decoded text is dropped; only the state matters. remainingChars catches a multi-byte
    // character cut off at the end, as in a truncated answer.
    QTextCodec::codecForName("UTF-8")->toUnicode(body.constData(), body.size(), &state);
    if (state.invalidChars > 0 || state.remainingChars > 0) {
        return QStringLiteral("The answer is not a document (not UTF-8 text)");
    }
    if (!has_html_tag(body)) {
        return QStringLiteral("The answer is not a document (no HTML)");
    }
    return QString();
}

bool GdocExportCheck::has_visible_text(const QString& processed_html) {
    const HtmlTree tree = HtmlTree::parse(processed_html);
    const HtmlNode body = tree.body();
    // Without a body element the text of the whole tree is judged instead.
    const QString text = body ? body.text() : tree.text();
    for (const QChar c : text) {
        if (!c.isSpace() && c != QChar(0x00A0)) {
            return true;
        }
    }
    return false;
}

} // namespace qv
