/*
 * Builds the text a save writes and takes such a text apart again on opening. compose_saved_text
 * works from the inside out: old app-data blocks go, the new block goes in, then the trusted
 * comment, then the DOCUMENT wrapper. read_script_text goes the other way, from the marker tests
 * on the raw text through unwrap_documents to extract_script_elements, and records its decisions
 * in a ReadResult. Both sides rely on the same tag spellings, so a change to a tag or its
 * attributes has to be made on both.
 */
#include "documents/script_file_format.h"

#include "documents/quorvelith_html/html_sanitizers.h"
#include "documents/quorvelith_html/style_inliner.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTextCodec>
#include <QVector>

#include <utility>

namespace qv::script_file {

namespace {

// The id and type must stay equal to the ones extract_script_elements passes to find_script, or
// saved settings would not be found again.
const QString APP_DATA_OPEN =
    QStringLiteral("<script id=\"app-data\" type=\"application/settings\">");

// One script element: where it starts and ends, its attributes and its text.
struct ScriptMatch {
    // Offsets into the searched HTML; `end` is one past the closing tag, so html.mid(end) is what
    // follows the element.
    int start = -1;
    int end = -1;
    QString attributes;
    QString text;
};

const QRegularExpression& script_element_re() {
    // The text group is lazy and stops at the first closing tag, so two script elements on a page
    // do not merge into one match.
    static const QRegularExpression re(QStringLiteral("<script\\b([^>]*)>(.*?)</script\\s*>"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    return re;
}

// The value of one attribute in an opening tag's attribute text, or null.
QString attribute_value(const QString& attributes, const QString& name) {
    // The name must stand at the start or after white space, so asking for "id" does not pick up
    // "data-id". The three groups are the double-quoted, single-quoted and unquoted forms of the
    // value.
    const QRegularExpression re(
        QStringLiteral("(?:^|\\s)%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))")
            .arg(QRegularExpression::escape(name)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(attributes);
    if (!m.hasMatch()) {
        return QString();
    }
    // Only one of the three groups takes part in a match. Testing its start rather than its text
    // lets an empty value such as id="" count as found.
    for (int i = 1; i <= 3; ++i) {
        if (m.capturedStart(i) >= 0) {
            return m.captured(i);
        }
    }
    return QString();
}

// The first element whose type and id both match wins. The values are compared case-sensitively,
// unlike the id test in app_data_ranges.
std::optional<ScriptMatch> find_script(const QString& html, const QString& type,
                                       const QString& id) {
    QRegularExpressionMatchIterator it = script_element_re().globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString attributes = m.captured(1);
        if (attribute_value(attributes, QStringLiteral("type")) == type &&
            attribute_value(attributes, QStringLiteral("id")) == id) {
            return ScriptMatch{int(m.capturedStart(0)), int(m.capturedEnd(0)), attributes,
                               m.captured(2)};
        }
    }
    return std::nullopt;
}

// A JSON record from the text, or the parser's complaint.
std::optional<QJsonObject> parse_record(const QString& text, QString* error) {
    // `error` is written only on failure, so a caller's empty string stays empty after a good
    // parse. The reported offset counts UTF-8 bytes of the trimmed text, not characters of the
    // file.
    QJsonParseError parse_error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.trimmed().toUtf8(), &parse_error);
    if (parse_error.error != QJsonParseError::NoError) {
        *error = parse_error.errorString() + QStringLiteral(" at offset ") +
                 QString::number(parse_error.offset);
        return std::nullopt;
    }
    // An array is valid JSON too, but the callers need an object with named entries.
    if (!doc.isObject()) {
        *error = QStringLiteral("the block is not a JSON object");
        return std::nullopt;
    }
    return doc.object();
}

bool is_html_extension(const QString& ext) {
    return ext == QLatin1String(".html") || ext == QLatin1String(".htm");
}

// Where the app-data script elements (id "app-data", any case, across
// lines) stand in `html`, in order, as [start, end) pairs.
QVector<QPair<int, int>> app_data_ranges(const QString& html) {
    // globalMatch moves forward without overlaps, so the ranges come out ascending and disjoint,
    // as without_ranges requires.
    QVector<QPair<int, int>> ranges;
    QRegularExpressionMatchIterator it = script_element_re().globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (attribute_value(m.captured(1), QStringLiteral("id"))
                .compare(QLatin1String("app-data"), Qt::CaseInsensitive) == 0) {
            ranges.append({int(m.capturedStart(0)), int(m.capturedEnd(0))});
        }
    }
    return ranges;
}

// Copies the gaps between the ranges. For ten characters and the ranges [2, 5) and [7, 9), it
// keeps 0-1, 5-6 and 9. Ranges out of order would give a negative length or repeat text.
QString without_ranges(const QString& html, const QVector<QPair<int, int>>& ranges) {
    QString out;
    out.reserve(html.size());
    int copied = 0;
    for (const auto& [start, end] : ranges) {
        out += html.midRef(copied, start - copied);
        copied = end;
    }
    out += html.midRef(copied);
    return out;
}

const QLatin1String APP_DATA_CLOSE("</script>");

// The extra 1 is the line feed that insert_app_data_block_in_place puts after the block, or before
// it when there is no closing body tag.
int app_data_block_size(const QString& json_text) {
    return APP_DATA_OPEN.size() + json_text.size() + APP_DATA_CLOSE.size() + 1;
}

// The block goes before the last closing body tag, followed by a line feed;
// after a line feed at the end when there is none.
void insert_app_data_block_in_place(QString& text, const QString& json_text) {
    QString block;
    block.reserve(app_data_block_size(json_text));
    block += APP_DATA_OPEN;
    block += json_text;
    block += APP_DATA_CLOSE;
    // Searching from the end keeps an earlier "</body>" in the text from drawing the block into
    // the middle of the content.
    const int body_end = text.lastIndexOf(QLatin1String("</body>"), -1, Qt::CaseInsensitive);
    if (body_end < 0) {
        text += QLatin1Char('\n');
        text += block;
        return;
    }
    // The line feed joins the block first, so the tail of a large text is moved by one insert
    // instead of two.
    block += QLatin1Char('\n');
    text.insert(body_end, block);
}

// Where the trusted comment goes: after the opening head tag, else after the
// html tag; -1 without either.
int trusted_comment_position(const QString& html) {
    // "head" is tried first because the html tag comes before it and would otherwise win. The word
    // boundary in the pattern keeps "<header>" from passing as "<head>".
    for (const char* tag : {"head", "html"}) {
        const QRegularExpression re(QStringLiteral("<%1\\b[^>]*>").arg(QLatin1String(tag)),
                                    QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(html);
        if (m.hasMatch()) {
            return int(m.capturedEnd(0));
        }
    }
    return -1;
}

void add_trusted_comment_in_place(QString& text) {
    // Makes a repeated save harmless: HTML that already holds the comment anywhere is left as it
    // is.
    if (has_trusted_html_marker(text)) {
        return;
    }
    // The match is gone by now: while it lived it shared the text, and the
    // insert would have copied all of it.
    const int at = trusted_comment_position(text);
    if (at >= 0) {
        text.insert(at, QLatin1Char('\n') + TRUSTED_HTML_COMMENT);
    } else {
        text.insert(0, TRUSTED_HTML_COMMENT + QLatin1Char('\n'));
    }
}

// This line feed and the one ending the opening tag are taken off again by trim_edge_newlines when
// the file is unwrapped.
const QString DOCUMENT_CLOSE = QStringLiteral("\n</DOCUMENT>");

// Escaping also turns ">" into "&gt;", which matters on reading: unwrap_documents takes the first
// ">" as the end of the opening tag.
QString document_open_tag(const QString& file_name) {
    // The name stands inside an attribute: a quote in it would end the tag.
    return QStringLiteral("<DOCUMENT trusted=\"1\" filename=\"") + file_name.toHtmlEscaped() +
           QStringLiteral("\">\n");
}

} // namespace

// Only the part after the last dot counts: "a.html.txt" gives ".txt". The extension tests here
// compare with lower-case, dotted strings, so their argument should come from this function.
QString lower_extension(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
}

bool is_script_extension(const QString& ext) {
    return ext == QLatin1String(".qvlith") || ext == QLatin1String(".quorvelith");
}

// The same condition decides in compose_saved_text whether the wrapper is written.
bool supports_marker_format(const QString& ext, const QString& save_format) {
    return is_script_extension(ext) || save_format == FORMAT_QVLITH;
}

// An empty extension is accepted; one outside the listed kinds, such as ".docx", gives Restricted.
SaveRefusal save_refusal(const QString& ext) {
    if (ext == QLatin1String(".rtf")) {
        return SaveRefusal::Rtf;
    }
    if (ext.isEmpty() || is_html_extension(ext) || ext == QLatin1String(".txt") ||
        is_script_extension(ext)) {
        return SaveRefusal::None;
    }
    return SaveRefusal::Restricted;
}

bool has_trusted_qvlith_marker(const QString& raw_text) {
    return raw_text.contains(QLatin1String("<DOCUMENT")) &&
           raw_text.contains(QLatin1String("trusted=\"1\""));
}

bool has_trusted_html_marker(const QString& html_text) {
    return html_text.contains(TRUSTED_HTML_COMMENT);
}

// The order matters: U+FEFF is skipped before the newlines, so U+FEFF, CR, LF, "abc", LF gives
// "abc", while a U+FEFF after a newline stays. A text of newlines alone gives an empty string,
// since `end` stops at `start`.
QString trim_edge_newlines(const QString& text) {
    int start = 0;
    while (start < text.size() && text.at(start) == QChar(0xFEFF)) {
        ++start;
    }
    auto is_newline = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    while (start < text.size() && is_newline(text.at(start))) {
        ++start;
    }
    int end = text.size();
    while (end > start && is_newline(text.at(end - 1))) {
        --end;
    }
    return text.mid(start, end - start);
}

QString remove_app_data_block(const QString& html) {
    return without_ranges(html, app_data_ranges(html));
}

QString insert_app_data_block(const QString& html, const QString& json_text) {
    QString out = html;
    insert_app_data_block_in_place(out, json_text);
    return out;
}

QString add_trusted_comment(const QString& html) {
    QString out = html;
    add_trusted_comment_in_place(out);
    return out;
}

QString wrap_document(const QString& text, const QString& file_name) {
    return document_open_tag(file_name) + text + DOCUMENT_CLOSE;
}

QString compose_saved_text(const QString& ext, const QString& save_format, QString html,
                           const QString& plain_text, const QString& app_data_json,
                           const QString& file_name) {
    // Plain text leaves before anything is added, so such a file carries no app data. FORMAT_TEXT
    // wins even over a script extension.
    if (save_format == FORMAT_TEXT || ext == QLatin1String(".txt")) {
        return plain_text;
    }
    // The two flags are independent: ".html" saved as FORMAT_QVLITH gets both the comment and the
    // wrapper.
    const bool commented = save_format == FORMAT_HTML || is_html_extension(ext);
    const bool wrapped = save_format == FORMAT_QVLITH || is_script_extension(ext);
    // The script's HTML runs to megabytes, so the file is made from it in
    // place, with room for every addition made once: each copy would be a
    // fresh allocation whose pages the system faults in again on every save
    // (thousands of faults, tens of milliseconds).
    QString text = std::move(html);
    // Earlier blocks must go before the new one is inserted, because reading uses the first
    // matching element and could pick up stale settings. The text is copied only when there is
    // such a block.
    const QVector<QPair<int, int>> old_blocks = app_data_ranges(text);
    if (!old_blocks.isEmpty()) {
        text = without_ranges(text, old_blocks);
    }
    // Built ahead of the reserve because its length, which depends on the escaped file name, is
    // part of the sum.
    const QString open_tag = wrapped ? document_open_tag(file_name) : QString();
    text.reserve(text.size() + app_data_block_size(app_data_json) +
                 (commented ? TRUSTED_HTML_COMMENT.size() + 1 : 0) +
                 (wrapped ? open_tag.size() + DOCUMENT_CLOSE.size() : 0));
    // The block and the comment go in before the wrapper. With the wrapper already there, a text
    // without a body tag would get its block after the closing DOCUMENT tag, where unwrapping
    // drops it.
    insert_app_data_block_in_place(text, app_data_json);
    if (commented) {
        add_trusted_comment_in_place(text);
    }
    if (wrapped) {
        text.insert(0, open_tag);
        text += DOCUMENT_CLOSE;
    }
    return text;
}

QString decode_file_bytes(const QByteArray& bytes) {
    QTextCodec* codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    const QString text = codec->toUnicode(bytes.constData(), bytes.size(), &state);
    // remainingChars catches a multi-byte sequence cut off at the end of the data, which is not
    // counted as invalid. The bytes of "caf" followed by 0xE9 end that way and are read as
    // Latin-1, giving "café".
    if (state.invalidChars == 0 && state.remainingChars == 0) {
        return text;
    }
    return QString::fromLatin1(bytes.constData(), bytes.size());
}

Unwrapped unwrap_documents(const QString& text) {
    static const QRegularExpression open_re(QStringLiteral("<DOCUMENT\\b[^>]*>"),
                                            QRegularExpression::CaseInsensitiveOption);
    Unwrapped out{text, 0};
    // Each round drops at least one pair of tags, so the text shrinks and the loop ends. Without a
    // complete pair the text comes back unchanged with strip_count 0, which read_script_text uses
    // to recognise a file that was cut off.
    for (;;) {
        const QRegularExpressionMatch open = open_re.match(out.text);
        if (!open.hasMatch()) {
            break;
        }
        const int inner_start = int(open.capturedEnd(0));
        const int close =
            out.text.indexOf(QLatin1String("</DOCUMENT>"), inner_start, Qt::CaseInsensitive);
        if (close < 0) {
            break;
        }
        out.text = trim_edge_newlines(out.text.mid(inner_start, close - inner_start));
        ++out.strip_count;
    }
    return out;
}

ScriptElements extract_script_elements(const QString& html) {
    ScriptElements out;
    out.html = html;
    if (const auto app =
            find_script(html, QStringLiteral("application/settings"), QStringLiteral("app-data"))) {
        // When the JSON does not parse, the element stays in `html` and settings_error says why.
        if (auto record = parse_record(app->text, &out.settings_error)) {
            out.settings = std::move(record);
            out.html = html.left(app->start) + html.mid(app->end);
        }
        // Returns even after a failed parse, so legacy bookmarks are looked for only when there is
        // no app-data element at all.
        return out;
    }
    if (const auto legacy = find_script(html, QStringLiteral("application/bookmarks"),
                                        QStringLiteral("bookmark-data"))) {
        if (auto record = parse_record(legacy->text, &out.bookmarks_error)) {
            out.legacy_bookmarks = std::move(record);
            out.html = html.left(legacy->start) + html.mid(legacy->end);
        }
    }
    return out;
}

ReadResult read_script_text(const QString& text, const QString& ext, const MimeDetector& mime) {
    ReadResult r;
    // Tested on the raw text, because unwrapping throws away the opening tag that holds the
    // trusted attribute.
    r.trusted = has_trusted_qvlith_marker(text) || has_trusted_html_marker(text);
    Unwrapped inner = unwrap_documents(text);
    r.strip_count = inner.strip_count;
    const QString edges_trimmed = trim_edge_newlines(text);
    // Stricter than unwrap_documents, which accepts an opening tag anywhere: here the text must
    // begin with it, apart from U+FEFF and newlines.
    const bool own_format =
        edges_trimmed.startsWith(QLatin1String("<DOCUMENT"), Qt::CaseInsensitive);
    if (own_format && inner.strip_count == 0) {
        // Cut before its closing tag: the text is what follows the opening one.
        const int open_end = edges_trimmed.indexOf(QLatin1Char('>'));
        // An opening tag that is itself cut off, with no ">", leaves no text to read.
        inner.text = open_end < 0 ? QString() : trim_edge_newlines(edges_trimmed.mid(open_end + 1));
    }
    r.wrapped = inner.strip_count > 0 || own_format;
    // Detection runs on the unwrapped text, so the wrapper does not influence it. Without a
    // detector the type is empty and the extension and wrapper decide alone.
    r.inner_mime = mime ? mime(inner.text.toUtf8()) : QString();

    const bool html_branch = r.inner_mime.contains(QLatin1String("html")) ||
                             is_html_extension(ext) || is_script_extension(ext) || r.wrapped;
    if (html_branch) {
        r.branch = ReadBranch::Html;
        r.elements = extract_script_elements(trim_edge_newlines(inner.text));
        // HTML carrying a marker skips the import step and loses only its edge newlines; other
        // HTML is normalised first.
        if (r.trusted) {
            r.content = trim_edge_newlines(r.elements.html);
        } else {
            r.content = quorvelith_html::_prepare_imported_html_for_editing(r.elements.html, false);
        }
        // Tested on the final content, so the answer describes what the editor receives rather
        // than the file's raw HTML.
        r.has_explicit_sizes = quorvelith_html::html_has_explicit_font_sizes(r.content);
        r.save_format = r.wrapped ? FORMAT_QVLITH : FORMAT_HTML;
        // A script file cut short lacks its closing tag, and the settings
        // block before it is gone or cut.
        r.damaged = own_format && !r.elements.settings &&
                    (inner.strip_count == 0 || !r.elements.settings_error.isEmpty());
        return r;
    }
    r.content = inner.text;
    // This branch returns with save_format still empty, unlike the other branches.
    if (r.inner_mime.contains(QLatin1String("msword"))) {
        r.branch = ReadBranch::Msword;
        return r;
    }
    // A prefix test, so a type with parameters after "text/plain" passes as well. A ".txt" name
    // counts as plain text whatever type was detected.
    if (r.inner_mime.startsWith(QLatin1String("text/plain")) || ext == QLatin1String(".txt")) {
        r.branch = ReadBranch::PlainText;
    } else {
        r.branch = ReadBranch::OtherAsPlainText;
    }
    r.save_format = r.wrapped ? FORMAT_QVLITH : FORMAT_TEXT;
    if (r.branch == ReadBranch::OtherAsPlainText) {
        r.save_format = FORMAT_TEXT;
    }
    return r;
}

} // namespace qv::script_file
