/*
 * Builds the parts of the Google Docs link and ties them to the main window's widgets.
 * Construction runs bottom-up, because later objects are handed pointers to earlier ones: HTTP,
 * sign-in, fetcher, manager, banner, chip, picker, then the connection. The window's parts reach
 * them through hooks and a context struct filled in here. A change the manager reports as pending
 * is marked on the banner and tried again when the scroll manager signals a stop.
 */
#include "main_window/gdoc_wiring.h"

#include "app/log.h"
#include "bookmarks/bookmark_dialog.h"
#include "bookmarks/bookmark_manager.h"
#include "documents/document_commands.h"
#include "editor/custom_text_edit.h"
#include "gdoc/connected_chip.h"
#include "gdoc/gdoc_config.h"
#include "gdoc/gdoc_connection.h"
#include "gdoc/gdoc_http.h"
#include "gdoc/gdoc_picker.h"
#include "gdoc/gdoc_update_banner.h"
#include "gdoc/google_doc_fetcher.h"
#include "gdoc/google_docs_manager.h"
#include "gdoc/google_oauth_client.h"
#include "gdoc/picker_page_server.h"
#include "main_window/toolbar.h"
#include "prompt/prompt_sync.h"
#include "scroll/scroll_manager.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

#include <QEvent>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

namespace qv {

// parts is copied into parts_ because the event filter and the idle check read it long after the
// caller's struct may be gone. The lambdas below capture single pointers by value for the same
// reason.
GdocWiring::GdocWiring(const Parts& parts) : QObject(parts.window), parts_(parts) {
    const GdocConfig config = GdocConfig::from_environment();
    // Without sign-in settings the reason is logged and construction goes on, so the accessors
    // still return objects.
    if (!config.sign_in_available()) {
        log(QStringLiteral("[GDOC]"), config.sign_in_unavailable_reason());
    }
    http_ = new GdocHttp(config, this);
    oauth_ = new GoogleOAuthClient(config, http_, this);
    fetcher_ = new GoogleDocFetcher(http_, oauth_, this);
    AppServices* services = parts.services;
    auto log_action = [services](const QString& line) { services->log_action(line); };

    GdocSyncHooks hooks;
    PromptState* state = parts.state;
    PromptSync* sync = parts.prompt_sync;
    hooks.is_connected = [state] { return state->connected(); };
    hooks.is_scrolling = parts.is_scrolling;
    // Zoom is a percentage: a zoom of 150 with a window factor of 1.2 gives 1.5 * 1.2 = 1.8.
    hooks.zoom_scale = [sync, state] { return state->zoom() / 100.0 * sync->zoom_scale_factor(); };
    // Both editors hold the same new HTML before the prompt is rebuilt, so no step of the rebuild
    // can meet one old and one new text.
    hooks.update_ui = [editor = parts.editor, second = parts.edit_window,
                       sync](const QString& html) {
        editor->setHtml(html);
        second->setHtml(html);
        sync->update_prompt_html();
    };
    hooks.log_action = log_action;
    manager_ = new GoogleDocsManager(fetcher_, hooks, this);

    QFrame* banner_frame = parts.update_banner;
    banner_ = new GdocUpdateBanner(banner_frame, banner_frame->findChild<QPushButton*>(),
                                   parts.adjust_window_height, log_action, this);
    connect(manager_, &GoogleDocsManager::update_pending, banner_, &GdocUpdateBanner::mark_pending);
    connect(manager_, &GoogleDocsManager::update_pending_cleared, banner_,
            &GdocUpdateBanner::clear_pending);
    connect(parts.scroll, &ScrollManager::scroll_stopped, this,
            &GdocWiring::apply_pending_google_doc_update_if_idle);

    Toolbar* toolbar = parts.toolbar;
    // The chip has no QObject parent; chip_ owns it, while the context and the sync-problem lambda
    // borrow the raw pointer.
    chip_ = std::make_unique<ConnectedChip>(toolbar->doc_chip, toolbar->doc_chip_icon,
                                            toolbar->doc_chip_label);
    GdocConnectionContext ctx;
    ctx.editors = parts.editors;
    ctx.state = state;
    ctx.services = services;
    ctx.documents = parts.documents;
    ctx.chip = chip_.get();
    ctx.set_scroll_connected = [scroll = parts.scroll](bool on) { scroll->set_connected(on); };
    ctx.rebuild_prompt = [sync] { sync->update_prompt_html(); };
    ctx.update_ui_visibility = parts.update_ui_visibility;
    ctx.close_bookmark_dialog = [bookmarks = parts.bookmarks] {
        // The visibility check makes the toggle act as a close; bookmarks may be null.
        if (bookmarks && bookmarks->bookmark_dialog && bookmarks->bookmark_dialog->isVisible()) {
            bookmarks->toggle_bookmark_dialog();
        }
    };
    pages_ = std::make_unique<PickerPageServer>();
    ctx.picker = new GdocPicker(oauth_, pages_.get(), this);
    connect(manager_, &GoogleDocsManager::sync_problem_changed, this,
            [chip = chip_.get()](const QString& problem) { chip->set_problem(problem); });
    // Comes last, as it takes the filled context and the objects built above.
    connection_ = new GdocConnection(ctx, oauth_, fetcher_, manager_, this);
    connection_->dialogs = GdocDialogs::for_window(parts.window, oauth_, log_action);
    connect(toolbar->connect_button, &QToolButton::clicked, connection_,
            &GdocConnection::on_connect_clicked);
    connect(toolbar->disconnect_button, &QToolButton::clicked, connection_,
            &GdocConnection::on_disconnect);
    connect(parts.documents, &DocumentCommands::document_replaced, connection_,
            &GdocConnection::on_document_replaced);
    toolbar->connect_button->installEventFilter(this);
    toolbar->disconnect_button->installEventFilter(this);
}

bool GdocWiring::eventFilter(QObject* watched, QEvent* event) {
    // Where the two buttons sit in their window, for the usage log (and the
    // end-to-end tests, which click them).
    auto* button = qobject_cast<QToolButton*>(watched);
    if (button && (event->type() == QEvent::Move || event->type() == QEvent::Show ||
                   event->type() == QEvent::Resize)) {
        // The log waits for the next event loop pass, when pending layout changes can have
        // settled. The button may be deleted before then, hence the guarded pointer.
        QPointer<QToolButton> guard(button);
        QTimer::singleShot(0, this, [this, guard] {
            if (!guard || !guard->isVisible()) {
                return;
            }
            const QPoint c = guard->mapTo(guard->window(), guard->rect().center());
            // A watched button other than Connect is logged as Disconnect, so a third one would
            // need its own case.
            const bool connect = guard == parts_.toolbar->connect_button;
            log(QStringLiteral("[UI] %1 button at %2,%3")
                    .arg(connect ? QStringLiteral("Connect") : QStringLiteral("Disconnect"))
                    .arg(c.x())
                    .arg(c.y()));
        });
    }
    // The event is observed and not consumed, so the buttons react as usual.
    return QObject::eventFilter(watched, event);
}

// Defined here because the unique_ptr members need the complete chip and page server types, which
// the header only declares.
GdocWiring::~GdocWiring() = default;

// Returns false while scrolling or when neither the banner nor the manager holds a change;
// otherwise the manager's result. An unset is_scrolling hook counts as not scrolling.
bool GdocWiring::apply_pending_google_doc_update_if_idle() {
    if ((parts_.is_scrolling && parts_.is_scrolling()) ||
        (!banner_->pending() && !manager_->has_pending_update())) {
        return false;
    }
    return manager_->apply_pending_update();
}

} // namespace qv
