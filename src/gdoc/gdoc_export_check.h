#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// Whether an answer of Google's HTML export is a document to show. A broken
// proxy, a captive portal or a failing server can answer 200 with anything;
// showing that would replace the talent's script with garbage. Pure.
class GdocExportCheck {
public:
    // Empty when the body can be an HTML export: an HTML content type (when
    // one was sent), valid UTF-8 text without zero bytes and with no more
    // than a few stray control bytes, and an html or body element.
    // Otherwise why not, in words.
    static QString refusal(const QByteArray& body, const QString& content_type);

    // Whether normalised HTML shows any text (white space and no-break spaces
    // do not count).
    static bool has_visible_text(const QString& processed_html);
};

} // namespace qv
