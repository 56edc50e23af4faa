#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace qv {

class GdocHttp;
class GoogleOAuthClient;
struct GdocReply;

// A Google Doc as the program names it: the file id and, for some shared
// links, the resource key that must travel with it.
struct DocRef {
    QString doc_id;
    QString resource_key;
    bool operator==(const DocRef& o) const {
        return doc_id == o.doc_id && resource_key == o.resource_key;
    }
};

// Reads a document link ("https://docs.google.com/document/d/ID/edit?...",
// with an optional resourcekey) or a bare id. Nothing for anything else.
std::optional<DocRef> parse_doc_link(const QString& text);

// How resolving a document by its public export came out.
struct DocResolution {
    enum class Kind { Html, NeedsSignIn, NotFound, Failed };
    Kind kind = Kind::Failed;
    QString html;
    QString message; // for Failed
};

// Gets a Google Doc as export HTML: publicly, or signed in with the OAuth
// client's token (one retry after a refresh on 401). All asynchronous.
class GoogleDocFetcher : public QObject {
    Q_OBJECT
public:
    using HtmlFn = std::function<void(const QString& html, const QString& error)>;
    using NameFn = std::function<void(const std::optional<QString>& name)>;
    using ResolveFn = std::function<void(const DocResolution&)>;

    GoogleDocFetcher(GdocHttp* http, GoogleOAuthClient* oauth, QObject* parent = nullptr);

    QUrl export_url(const DocRef& doc) const;

    // The public export, first step of every connection.
    void resolve(const DocRef& doc, ResolveFn done);
    // The public export as the polling sees it: the body of a 200 that can be
    // an export (GdocExportCheck), else empty and why.
    void fetch_public(const DocRef& doc, HtmlFn done);
    void fetch_doc_html_via_export(const DocRef& doc, HtmlFn done);
    // The Drive name; never starts a sign-in.
    void fetch_doc_name_via_drive(const QString& file_id, NameFn done);

private:
    void export_with_token(const DocRef& doc, bool retried, HtmlFn done);
    void drive_with_token(const QString& file_id, bool retried, NameFn done);

    GdocHttp* http_;
    GoogleOAuthClient* oauth_;
};

} // namespace qv
