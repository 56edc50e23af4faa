#pragma once

#include "gdoc/google_doc_fetcher.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace qv {

class AppServices;
class ConnectedChip;
class DocumentCommands;
class EditorPair;
class GdocPicker;
class GoogleDocsManager;
class GoogleOAuthClient;
class HtmlTree;
struct GdocConnectPreparation;
class PromptState;

// The boxes and dialogs of the connect flow. All are asynchronous (open(),
// never exec()); tests put immediate answers in their place.
struct GdocDialogs {
    std::function<void(const QString& title, const QString& text)> warn;
    std::function<void(const QString& title, const QString& text, std::function<void(bool yes)>)>
        ask_yes_no;
    // The link of the document to connect; nothing when cancelled, and the
    // flag when the user chose Google's file picker instead.
    std::function<void(std::function<void(std::optional<DocRef>, bool use_picker)>)> ask_link;
    // The restricted-document dialog; true once the user signed in.
    std::function<void(std::function<void(bool signed_in)>)> restricted;

    static GdocDialogs for_window(QWidget* window, GoogleOAuthClient* oauth,
                                  std::function<void(const QString&)> log_action);
};

// What the connect flow uses of the rest of the program.
struct GdocConnectionContext {
    EditorPair* editors = nullptr;
    PromptState* state = nullptr;
    AppServices* services = nullptr;
    DocumentCommands* documents = nullptr;
    ConnectedChip* chip = nullptr;
    std::function<void(bool)> set_scroll_connected;
    std::function<void()> rebuild_prompt;
    std::function<void()> update_ui_visibility;
    std::function<void()> close_bookmark_dialog;
    GdocPicker* picker = nullptr;
};

// Connecting the script to a Google Doc and back: resolve the document
// (public export, else sign-in), ask before complex formatting, load it
// read-only, start the live sync, name it in the chip; disconnecting keeps
// the last version as an ordinary, editable script. One connect at a time.
class GdocConnection : public QObject {
    Q_OBJECT
public:
    GdocConnection(GdocConnectionContext context, GoogleOAuthClient* oauth,
                   GoogleDocFetcher* fetcher, GoogleDocsManager* manager,
                   QObject* parent = nullptr);

    GdocDialogs dialogs;
    // The live sync's poll interval.
    int poll_interval_ms = 5000;

    // The connect button.
    void on_connect_clicked();
    void connect_to_doc(const DocRef& doc, bool via_resume = false);
    // The disconnect button.
    void on_disconnect();
    // The script was replaced (closed, opened, new) while connected: the link
    // ends and the new script stays as it is.
    void on_document_replaced();

    bool is_connected() const;
    bool connecting() const { return connecting_; }
    const std::optional<DocRef>& current_doc() const { return current_doc_; }
    bool current_doc_requires_auth() const { return requires_auth_; }
    const QString& connected_status_text() const { return connected_status_text_; }

    // The document's own title without Google's suffix, or empty when it is
    // only a placeholder name.
    static QString title_target(const HtmlTree& tree);

Q_SIGNALS:
    // A connect attempt ended: connected or not.
    void connect_finished(bool connected);

private:
    void log_action(const QString& text) const;
    // The link dialog, once any save question is answered.
    void ask_for_link();
    void run_picker();
    void connect_chosen(const DocRef& doc);
    void capture(const QString& event, const QJsonObject& properties) const;
    void resolved(const DocRef& doc, bool via_resume, const DocResolution& r);
    void secure_fetch(const DocRef& doc, bool via_resume);
    void show_restricted(const DocRef& doc, bool via_resume);
    void proceed(const DocRef& doc, bool via_resume, const QString& html, bool requires_auth);
    void prepared(const DocRef& doc, bool via_resume, const GdocConnectPreparation& prepared,
                  bool requires_auth);
    void finish_connect(const DocRef& doc, const GdocConnectPreparation& prepared,
                        bool requires_auth);
    void no_html(bool via_resume);
    void fail(const QString& message, bool sign_in_error);
    void end_attempt(bool connected);
    void set_chip(const QString& text);
    void send_connected(bool success);
    void end_link();

    GdocConnectionContext ctx_;
    GoogleOAuthClient* oauth_;
    GoogleDocFetcher* fetcher_;
    GoogleDocsManager* manager_;
    std::optional<DocRef> current_doc_;
    std::optional<DocRef> pending_link_;
    bool requires_auth_ = false;
    bool connecting_ = false;
    QString connected_status_text_;
    QElapsedTimer attempt_clock_;
};

} // namespace qv
