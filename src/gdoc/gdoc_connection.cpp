/*
 * Drives a Google Doc connection from the button click to the linked, read-only script, and back.
 * A link or picked file goes through connect_to_doc(), is resolved or fetched with sign-in,
 * prepared on a worker, and then loaded by finish_connect(). The steps are callbacks, so
 * connecting_ stays set between them, and each way out of an attempt goes through end_attempt().
 * Once connected, the manager's sync runs until end_link() undoes the link, either on request or
 * because the script was replaced.
 */
#include "gdoc/gdoc_connection.h"

#include "app/log.h"
#include "diagnostics/telemetry.h"
#include "diagnostics/telemetry_ids.h"
#include "documents/document_commands.h"
#include "documents/quorvelith_html/offline_list_flattener.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "gdoc/connected_chip.h"
#include "gdoc/doc_link_dialog.h"
#include "gdoc/gdoc_export_processing.h"
#include "gdoc/gdoc_html_normaliser.h"
#include "gdoc/gdoc_picker.h"
#include "gdoc/google_docs_manager.h"
#include "gdoc/google_oauth_client.h"
#include "gdoc/restricted_doc_dialog.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "text/html_tree.h"

#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>

namespace qv {

// Fills each dialog hook with a real window opened through open(), which returns at once; the
// result comes later through the callback. The boxes delete themselves on closing, so callers keep
// no pointer to them.
GdocDialogs GdocDialogs::for_window(QWidget* window, GoogleOAuthClient* oauth,
                                    std::function<void(const QString&)> log_action) {
    GdocDialogs d;
    // The hooks can outlive the window. A QPointer then gives a null parent instead of a dangling
    // one.
    QPointer<QWidget> parent(window);
    d.warn = [parent](const QString& title, const QString& text) {
        auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    };
    d.ask_yes_no = [parent](const QString& title, const QString& text,
                            std::function<void(bool)> answer) {
        auto* box = new QMessageBox(QMessageBox::Question, title, text,
                                    QMessageBox::Yes | QMessageBox::No, parent);
        // Pressing Enter refuses, so going ahead takes a deliberate choice.
        box->setDefaultButton(QMessageBox::No);
        box->setAttribute(Qt::WA_DeleteOnClose);
        // Closing the box by Escape or its title bar counts as No, since only the Yes button
        // compares equal.
        QObject::connect(box, &QMessageBox::finished, box, [box, answer](int) {
            answer(box->clickedButton() == box->button(QMessageBox::Yes));
        });
        box->open();
    };
    QPointer<GoogleOAuthClient> client(oauth);
    d.ask_link = [parent, client](std::function<void(std::optional<DocRef>, bool)> answer) {
        auto* dialog =
            new DocLinkDialog(parent, client ? client->sign_in_unavailable_reason()
                                             : QStringLiteral("Google sign-in is unavailable."));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The answer takes one of three forms: a document and false for an accepted link, no
        // document and true for the picker, or no document and false when the dialog was
        // dismissed.
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
            const bool accepted = result == QDialog::Accepted;
            answer(accepted && !dialog->picker_requested() ? dialog->doc() : std::nullopt,
                   accepted && dialog->picker_requested());
        });
        dialog->open();
    };
    d.restricted = [parent, client, log_action](std::function<void(bool)> answer) {
        auto* dialog = new RestrictedDocDialog(parent, client, log_action);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [answer](int result) { answer(result == QDialog::Accepted); });
        dialog->open();
    };
    return d;
}

GdocConnection::GdocConnection(GdocConnectionContext context, GoogleOAuthClient* oauth,
                               GoogleDocFetcher* fetcher, GoogleDocsManager* manager,
                               QObject* parent)
    : QObject(parent), ctx_(std::move(context)), oauth_(oauth), fetcher_(fetcher),
      manager_(manager) {}

bool GdocConnection::is_connected() const {
    return ctx_.state && ctx_.state->connected();
}

// Without the services the line still reaches the general log, whereas capture() then drops its
// event.
void GdocConnection::log_action(const QString& text) const {
    if (ctx_.services) {
        ctx_.services->log_action(text);
    } else {
        log(text);
    }
}

void GdocConnection::capture(const QString& event, const QJsonObject& properties) const {
    if (ctx_.services) {
        ctx_.services->capture(event, properties);
    }
}

void GdocConnection::on_connect_clicked() {
    if (ctx_.close_bookmark_dialog) {
        ctx_.close_bookmark_dialog();
    }
    capture(QStringLiteral("connect clicked"),
            {{QStringLiteral("screen"), QStringLiteral("main")},
             {QStringLiteral("provider_target"), QStringLiteral("google_docs")}});
    CustomTextEdit* editor = ctx_.editors->html_edit();
    // The save question is skipped when there is nothing to lose: no document commands, a script
    // of white space only, or no changes since the last save.
    if (!ctx_.documents || editor->toPlainText().trimmed().isEmpty() ||
        !editor->document()->isModified()) {
        ask_for_link();
        return;
    }
    // The answer may come after this object is destroyed. The callbacks in this class therefore
    // hold a QPointer and test it before using any member.
    QPointer<GdocConnection> self(this);
    ctx_.documents->ask_to_save(
        QStringLiteral("Do you want to save changes before connecting to a Google Doc?"),
        [self](DocumentCommands::SaveAnswer answer) {
            if (!self) {
                return;
            }
            // Saved, Discarded and NotModified go on to the link question. An abandoned save or a
            // cancelled box ends here, with the script untouched.
            switch (answer) {
            case DocumentCommands::SaveAnswer::SaveAbandoned:
                self->log_action(
                    QStringLiteral("Cancelled Google Doc connection due to unsaved changes"));
                return;
            case DocumentCommands::SaveAnswer::Cancelled:
                self->log_action(QStringLiteral("Cancelled Google Doc connection"));
                return;
            case DocumentCommands::SaveAnswer::Saved:
                self->log_action(QStringLiteral("Saved changes before connecting"));
                break;
            case DocumentCommands::SaveAnswer::Discarded:
                // The script is emptied before the link is asked for, so cancelling the link
                // dialog afterwards does not bring the discarded text back.
                self->ctx_.documents->clear_document();
                self->log_action(QStringLiteral("Discarded changes before connecting"));
                break;
            case DocumentCommands::SaveAnswer::NotModified:
                break;
            }
            self->ask_for_link();
        });
}

// Only asks; connecting_ is not set until a document has been chosen, so dismissing the dialog
// needs no end_attempt().
void GdocConnection::ask_for_link() {
    if (is_connected() || connecting_) {
        return;
    }
    QPointer<GdocConnection> self(this);
    dialogs.ask_link([self](std::optional<DocRef> doc, bool use_picker) {
        if (!self) {
            return;
        }
        if (use_picker) {
            self->run_picker();
            return;
        }
        if (!doc || doc->doc_id.isEmpty()) {
            self->log_action(QStringLiteral("Google Doc link cancelled or empty"));
            return;
        }
        self->connect_chosen(*doc);
    });
}

// The typed link and the picker meet here. The choice is remembered in pending_link_ before the
// attempt starts, because the attempt may clear it again.
void GdocConnection::connect_chosen(const DocRef& doc) {
    pending_link_ = doc;
    connect_to_doc(doc);
}

void GdocConnection::run_picker() {
    if (!ctx_.picker) {
        return;
    }
    QPointer<GdocConnection> self(this);
    ctx_.picker->run([self](const GdocPicker::Outcome& outcome) {
        if (!self) {
            return;
        }
        // The warning and the document are independent: an outcome with both shows the warning and
        // still connects.
        if (!outcome.warning_title.isEmpty()) {
            self->dialogs.warn(outcome.warning_title, outcome.warning_text);
        }
        if (!outcome.doc) {
            self->log_action(QStringLiteral("Google Picker cancelled or no file selected"));
            return;
        }
        self->connect_chosen(*outcome.doc);
    });
}

// Starts an attempt and returns at once; connect_finished tells how it ended. With via_resume the
// complex formatting question is skipped, and an attempt that gets no HTML ends without an event,
// but fail() still shows its warning.
void GdocConnection::connect_to_doc(const DocRef& doc, bool via_resume) {
    if (doc.doc_id.isEmpty()) {
        return;
    }
    // A second connect while one runs (a double click, a resume after
    // sign-in) would load the document twice.
    if (connecting_ || is_connected()) {
        log(QStringLiteral("[GDOC] Connect ignored: a connection is in progress or active"));
        return;
    }
    // Set before resolve(), so that a second call is turned away even if the first has had no
    // reply yet.
    connecting_ = true;
    // The latency sent at the end counts from here, so it includes the time the user spends in the
    // sign-in and formatting dialogs.
    attempt_clock_.start();
    QPointer<GdocConnection> self(this);
    fetcher_->resolve(doc, [self, doc, via_resume](const DocResolution& r) {
        if (self) {
            self->resolved(doc, via_resume, r);
        }
    });
}

// HTML obtained here needed no account, so it proceeds with requires_auth false. NotFound ends the
// attempt without a warning, while Failed shows its message.
void GdocConnection::resolved(const DocRef& doc, bool via_resume, const DocResolution& r) {
    switch (r.kind) {
    case DocResolution::Kind::Html:
        proceed(doc, via_resume, r.html, false);
        return;
    case DocResolution::Kind::NeedsSignIn:
        secure_fetch(doc, via_resume);
        return;
    case DocResolution::Kind::NotFound:
        no_html(via_resume);
        return;
    case DocResolution::Kind::Failed:
        fail(r.message, false);
        return;
    }
}

// Tries the stored sign-in first and turns to the sign-in dialog only when there is no valid token
// or the fetch fails.
void GdocConnection::secure_fetch(const DocRef& doc, bool via_resume) {
    if (!oauth_->has_valid_token()) {
        show_restricted(doc, via_resume);
        return;
    }
    QPointer<GdocConnection> self(this);
    fetcher_->fetch_doc_html_via_export(
        doc, [self, doc, via_resume](const QString& html, const QString& error) {
            if (!self) {
                return;
            }
            if (error.isEmpty()) {
                self->log_action(
                    QStringLiteral("Fetched secure Google Doc content using stored credentials"));
                self->proceed(doc, via_resume, html, true);
                return;
            }
            self->dialogs.warn(QStringLiteral("Google Sign-In"), error);
            self->log_action(QStringLiteral("Secure fetch failed: %1").arg(error));
            // The warning's hook does not wait for the user, so with the dialogs of for_window()
            // the sign-in dialog opens while the warning is still up.
            self->show_restricted(doc, via_resume);
        });
}

// Signing in gives one more fetch. If that fails too the attempt ends, rather than coming back to
// this dialog, so a document the account cannot read does not cause a loop.
void GdocConnection::show_restricted(const DocRef& doc, bool via_resume) {
    QPointer<GdocConnection> self(this);
    dialogs.restricted([self, doc, via_resume](bool signed_in) {
        if (!self) {
            return;
        }
        if (!signed_in) {
            self->log_action(QStringLiteral("User cancelled Google sign-in dialog"));
            self->pending_link_.reset();
            self->no_html(via_resume);
            return;
        }
        self->log_action(QStringLiteral("Attempting secure fetch for doc_id='%1', resource_key=%2")
                             .arg(doc.doc_id, doc.resource_key.isEmpty()
                                                  ? QStringLiteral("None")
                                                  : QStringLiteral("'%1'").arg(doc.resource_key)));
        self->fetcher_->fetch_doc_html_via_export(
            doc, [self, doc, via_resume](const QString& html, const QString& error) {
                if (!self) {
                    return;
                }
                if (!error.isEmpty()) {
                    self->dialogs.warn(QStringLiteral("Google Sign-In"), error);
                    self->log_action(QStringLiteral("Secure fetch failed: %1").arg(error));
                    self->no_html(via_resume);
                    return;
                }
                self->log_action(
                    QStringLiteral("Fetched secure Google Doc content after authentication"));
                self->proceed(doc, via_resume, html, true);
            });
    });
}

void GdocConnection::proceed(const DocRef& doc, bool via_resume, const QString& html,
                             bool requires_auth) {
    // Parsing, counting and normalising a large export takes long: a worker
    // does it, and only the result comes back to the interface.
    QPointer<GdocConnection> self(this);
    // The worker's function captures only the HTML, by value, and touches no member or widget.
    // Everything that does waits for the second function.
    run_off_interface_thread<GdocConnectPreparation>(
        this, [html] { return prepare_gdoc_connect(html); },
        [self, doc, via_resume, requires_auth](const GdocConnectPreparation& prepared) {
            if (self) {
                self->prepared(doc, via_resume, prepared, requires_auth);
            }
        });
}

// Decides whether the user must agree to the import first. For example, 3 non-standard elements
// bring up the question on a normal connect, but are only logged on a resume; 0 never asks.
void GdocConnection::prepared(const DocRef& doc, bool via_resume,
                              const GdocConnectPreparation& prepared, bool requires_auth) {
    for (const QString& line : prepared.count_log) {
        log_action(line);
    }
    const int count = prepared.non_standard_count;
    log_action(QStringLiteral("Total non-standard formatting elements detected: %1").arg(count));
    if (count > 0 && !via_resume) {
        QPointer<GdocConnection> self(this);
        dialogs.ask_yes_no(
            QStringLiteral("Complex Formatting Detected"),
            QStringLiteral("For the most reliable and accurate import, remove complex styling "
                           "(Headings, Nested lists, non-standard fonts) from the source "
                           "document.\nProceed anyway?"),
            [self, doc, prepared, requires_auth](bool yes) {
                if (!self) {
                    return;
                }
                if (!yes) {
                    self->log_action(QStringLiteral(
                        "User cancelled Google Doc connection due to complex formatting"));
                    // Refusing is the user's choice and not an error, so it ends the attempt
                    // without a failed "doc connected" event.
                    self->pending_link_.reset();
                    self->end_attempt(false);
                    return;
                }
                self->finish_connect(doc, prepared, requires_auth);
            });
        // The attempt stays open while the box is up: connecting_ is still true and blocks another
        // connect until the answer comes.
        return;
    }
    finish_connect(doc, prepared, requires_auth);
}

// Loads the prepared document and switches the program to its connected state. This is the only
// place that sets the state to connected, so each successful route, public or signed in, ends
// here.
void GdocConnection::finish_connect(const DocRef& doc, const GdocConnectPreparation& prepared,
                                    bool requires_auth) {
    for (const QString& line : prepared.normalise_log) {
        log_action(line);
    }
    // Checked before anything is changed: a failed preparation leaves both editors and their text
    // as they were.
    if (!prepared.processed) {
        fail(prepared.error, false);
        return;
    }
    const QString& processed = *prepared.processed;
    if (ctx_.documents) {
        ctx_.documents->doc_is_trusted = false;
    }
    // Both editors get the same processed HTML, and the manager is given it as well;
    // on_disconnect() later reads the script back from the manager.
    ctx_.editors->html_edit()->setHtml(processed);
    ctx_.editors->edit_window()->setHtml(processed);
    manager_->set_current(prepared.raw, processed, prepared.fingerprint, prepared.has_text);

    current_doc_ = doc;
    requires_auth_ = requires_auth;
    // From here is_connected() is true, while connecting_ also stays true until end_attempt(), so
    // there is no gap in which a second connect could slip in.
    ctx_.state->set_connected(true);
    if (ctx_.set_scroll_connected) {
        ctx_.set_scroll_connected(true);
    }
    // The linked document is the source of the text now, so typing is blocked in both editors.
    // end_link() allows it again.
    ctx_.editors->html_edit()->setReadOnly(true);
    ctx_.editors->edit_window()->setReadOnly(true);
    // Sync starts after the first version is in the editors and the manager, so a later version is
    // compared with that one and not with an older script.
    manager_->start_sync(doc, requires_auth, poll_interval_ms);
    if (ctx_.rebuild_prompt) {
        ctx_.rebuild_prompt();
    }

    const QString& title = prepared.title;
    if (!title.isEmpty()) {
        set_chip(title);
    } else {
        // A placeholder fills the chip while the name is looked up, so the connection doesn't wait
        // for that request. If no name comes back, the placeholder stays.
        set_chip(QStringLiteral("connected to google doc"));
        QPointer<GdocConnection> self(this);
        fetcher_->fetch_doc_name_via_drive(
            doc.doc_id, [self, doc](const std::optional<QString>& name) {
                // The reply can arrive after a disconnect or after another document was connected.
                // The name is used only if the same document is still the current one.
                if (self && name && self->current_doc_ && *self->current_doc_ == doc) {
                    self->set_chip(*name);
                }
            });
    }
    if (ctx_.update_ui_visibility) {
        ctx_.update_ui_visibility();
    }
    log_action(QStringLiteral("Connected to Google Doc: %1 (secure=%2%3)")
                   .arg(doc.doc_id,
                        requires_auth ? QStringLiteral("True") : QStringLiteral("False"),
                        doc.resource_key.isEmpty()
                            ? QString()
                            : QStringLiteral(", resourceKey=%1").arg(doc.resource_key)));
    pending_link_.reset();
    if (ctx_.services && ctx_.services->telemetry()) {
        ctx_.services->telemetry()->mark_google_doc_accessed(requires_auth);
    }
    send_connected(true);
    end_attempt(true);
}

void GdocConnection::send_connected(bool success) {
    QJsonObject props{{QStringLiteral("provider"), QStringLiteral("google_docs")},
                      {QStringLiteral("success"), success},
                      {QStringLiteral("connect_latency_ms"),
                       attempt_clock_.isValid() ? double(attempt_clock_.elapsed()) : 0.0},
                      {QStringLiteral("document_format"), QStringLiteral("gdoc")}};
    if (success) {
        // An empty QJsonValue is JSON null, so the key is present without a value on success and
        // absent on failure.
        props.insert(QStringLiteral("document_mime_type"), QJsonValue());
    }
    capture(QStringLiteral("doc connected"), props);
}

// Ends an attempt that brought no HTML but has no error to show here. A resume leaves current_doc_
// alone and sends no event.
void GdocConnection::no_html(bool via_resume) {
    if (!via_resume) {
        current_doc_.reset();
        send_connected(false);
    }
    end_attempt(false);
}

// Ends an attempt with a visible error. Both remembered documents are cleared, and two events go
// out: the failed connect and the error shown.
void GdocConnection::fail(const QString& message, bool sign_in_error) {
    dialogs.warn(sign_in_error ? QStringLiteral("Google Sign-In") : QStringLiteral("Google Docs"),
                 message);
    current_doc_.reset();
    pending_link_.reset();
    log_action(QStringLiteral("Connection failed: %1").arg(message));
    send_connected(false);
    // The event carries a hash of the message, not its words; the full text goes only to the
    // action log.
    capture(QStringLiteral("error shown"),
            {{QStringLiteral("area"), QStringLiteral("doc")},
             {QStringLiteral("error_code"), QStringLiteral("gdoc_connect_failed")},
             {QStringLiteral("message_hash"), hash12(message)}});
    end_attempt(false);
}

void GdocConnection::end_attempt(bool connected) {
    // Cleared before the signal, so a slot that reacts to a failed attempt can start a new one
    // directly.
    connecting_ = false;
    Q_EMIT connect_finished(connected);
}

void GdocConnection::set_chip(const QString& text) {
    // Without a chip the same normalising still applies, so the status text is empty for "No one"
    // either way.
    connected_status_text_ = ctx_.chip ? ctx_.chip->update(text) : ConnectedChip::stored_text(text);
}

// Breaks the link at the user's request and leaves the last version received as an ordinary,
// editable script. It does nothing when not connected, so a repeated click sends no second event.
void GdocConnection::on_disconnect() {
    if (!is_connected()) {
        return;
    }
    capture(QStringLiteral("disconnect clicked"),
            {{QStringLiteral("screen"), QStringLiteral("main")}});
    capture(QStringLiteral("doc disconnected"),
            {{QStringLiteral("provider"), QStringLiteral("google_docs")}});
    // The link ends before the text is rewritten, so sync is stopped and cannot deliver a new
    // version over the script being rebuilt.
    end_link();
    if (!manager_->current_html().isEmpty()) {
        const auto again = GdocHtmlNormaliser::preprocess_html(manager_->current_html(), {});
        // If the HTML cannot be processed again, the version already shown is used, so the script
        // is not lost.
        const QString html = again.value_or(manager_->current_html());
        ctx_.editors->html_edit()->setHtml(html);
        ctx_.editors->edit_window()->setHtml(html);
        manager_->set_current(manager_->current_raw_html(), html);
    } else {
        ctx_.editors->html_edit()->clear();
        ctx_.editors->edit_window()->clear();
    }
    // Must follow setHtml(), which would bring the lists back.
    OfflineListFlattener::flatten(ctx_.editors->html_edit());
    log_action(QStringLiteral(
        "OfflineListFlattener: flattened lists to plain paragraphs (no Qt list semantics)"));
    if (ctx_.update_ui_visibility) {
        ctx_.update_ui_visibility();
    }
    if (ctx_.rebuild_prompt) {
        ctx_.rebuild_prompt();
    }
    log_action(QStringLiteral("Disconnected from Google Doc, reprocessed HTML"));
}

// Undoes what finish_connect() set up, in both ways of disconnecting. It leaves the editors' text
// alone, so the caller decides what the script holds afterwards.
void GdocConnection::end_link() {
    manager_->stop_sync();
    ctx_.state->set_connected(false);
    if (ctx_.set_scroll_connected) {
        ctx_.set_scroll_connected(false);
    }
    ctx_.editors->html_edit()->setReadOnly(false);
    ctx_.editors->edit_window()->setReadOnly(false);
    current_doc_.reset();
    requires_auth_ = false;
    pending_link_.reset();
    // This name is stored as empty text, which hides the chip and clears the saved name.
    set_chip(QStringLiteral("No one"));
}

// The editors already hold the new script, so only the link is removed. Reloading the document's
// HTML as on_disconnect() does would overwrite that script.
void GdocConnection::on_document_replaced() {
    if (!is_connected()) {
        return;
    }
    end_link();
    if (ctx_.update_ui_visibility) {
        ctx_.update_ui_visibility();
    }
    log_action(QStringLiteral("Disconnected from Google Doc: the script was replaced"));
}

// Gets a usable document name from the page's title, or an empty string when there is none.
// "Speech - Google Docs" gives "Speech"; a missing title, "Google Docs" alone or "Untitled
// document" gives an empty string.
QString GdocConnection::title_target(const HtmlTree& tree) {
    const HtmlNode title = tree.find_first(QStringLiteral("title"));
    QString text = title ? title.text().trimmed() : QString();
    // The suffix needs white space before its hyphen or dash and must end the title, so the same
    // words in the middle of a name are kept. Being static, the pattern is built once.
    static const QRegularExpression suffix(QStringLiteral("\\s[-\u2013\u2014] Google Docs$"),
                                           QRegularExpression::CaseInsensitiveOption);
    text.remove(suffix);
    text = text.trimmed();
    const QString lower = text.toLower();
    if (lower == QLatin1String("google docs") || lower == QLatin1String("untitled document") ||
        lower == QLatin1String("document")) {
        return QString();
    }
    return text;
}

} // namespace qv
