#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace qv::script_file {

// The three save formats by name, as `save_format` holds them.
inline const QString FORMAT_QVLITH = QStringLiteral("qvlith");
inline const QString FORMAT_HTML = QStringLiteral("html");
inline const QString FORMAT_TEXT = QStringLiteral("text");

inline const QString TRUSTED_HTML_COMMENT = QStringLiteral("<!-- QUORVELITH_TRUSTED -->");

// ".qvlith" for "/a/b.QVLITH"; empty for a name without extension.
QString lower_extension(const QString& path);
bool is_script_extension(const QString& ext);

// Bookmarks and stand markers survive a save to this extension / format.
bool supports_marker_format(const QString& ext, const QString& save_format);

// The refusals of a save target, checked before anything is written.
enum class SaveRefusal { None, Rtf, Restricted };
SaveRefusal save_refusal(const QString& ext);

// Both "<DOCUMENT" and trusted="1" occur (plain, case-sensitive tests).
bool has_trusted_qvlith_marker(const QString& raw_text);
bool has_trusted_html_marker(const QString& html_text);

// Leading U+FEFF, then every CR and LF at both ends; nothing else.
QString trim_edge_newlines(const QString& text);

// Removes every app-data script element (id "app-data", any case, across
// lines).
QString remove_app_data_block(const QString& html);
// The block before the closing body tag, followed by a line feed; appended
// after a line feed when there is no closing body tag.
QString insert_app_data_block(const QString& html, const QString& json_text);
// The trusted comment on a new line after the opening head tag (else after
// the html tag, else at the very start); never a second time.
QString add_trusted_comment(const QString& html);
// The wrapper of a script file around `text`.
QString wrap_document(const QString& text, const QString& file_name);

// The text a save writes for the editor's HTML (or plain text) with the
// given app-data JSON: the app-data blocks removed, the new block inserted,
// the trusted comment added for HTML and the wrapper put around it for a
// script file. Made in place from `html`: pass a temporary or move it in.
QString compose_saved_text(const QString& ext, const QString& save_format, QString html,
                           const QString& plain_text, const QString& app_data_json,
                           const QString& file_name);

// UTF-8 when the bytes are valid UTF-8, else Latin-1.
QString decode_file_bytes(const QByteArray& bytes);

// Repeatedly keeps what lies between the first opening DOCUMENT tag and the
// nearest following closing tag, trimmed of edge newlines.
struct Unwrapped {
    QString text;
    int strip_count = 0;
};
Unwrapped unwrap_documents(const QString& text);

// The HTML with its first app-data element taken out (when its JSON parses),
// or else with its first legacy bookmark element taken out.
struct ScriptElements {
    QString html;
    std::optional<QJsonObject> settings;
    QString settings_error; // non-empty when the app-data JSON did not parse
    std::optional<QJsonObject> legacy_bookmarks;
    QString bookmarks_error;
};
ScriptElements extract_script_elements(const QString& html);

// What the reading steps decided about a text-family file.
enum class ReadBranch { Html, PlainText, Msword, OtherAsPlainText };
struct ReadResult {
    ReadBranch branch = ReadBranch::PlainText;
    bool trusted = false;
    bool wrapped = false;
    int strip_count = 0;
    QString inner_mime;
    // Html: what goes into the editor (normalised when untrusted); plain
    // branches: the inner text.
    QString content;
    ScriptElements elements; // Html branch only
    bool has_explicit_sizes = false;
    QString save_format;
    // The file starts as a script file but was cut before its end, or its
    // settings block does not parse: the text alone was read.
    bool damaged = false;
};

using MimeDetector = std::function<QString(const QByteArray& data)>;

// The reading steps of a text-family file, without touching any window:
// trust, unwrapping, the inner MIME type, the app-data block and, for
// untrusted HTML, the import normalisation.
ReadResult read_script_text(const QString& text, const QString& ext, const MimeDetector& mime);

} // namespace qv::script_file
