/*
 * Connects the main window to the stands panel, which is built on the first toggle and deleted
 * when it closes. A toggle goes through the beta warning when the panel is hidden, and
 * show_panel() then places, shows and raises it. The editor's cursor position is tracked here all
 * the while, so the panel can ask for it through a callback even though the panel was built later.
 * The panel and the warning are held in guarded pointers, because either can go away between two
 * steps.
 */
#include "main_window/presidentials_host.h"

#include "app/log.h"
#include "presidentials/presidential_marker_manager.h"
#include "presidentials/presidential_poles.h"
#include "presidentials/presidentials_beta_warning.h"
#include "presidentials/presidentials_dialog.h"
#include "presidentials/zivadirivav_controller.h"
#include "state/app_services.h"
#include "ui/window_placement.h"

#include <QEvent>
#include <QMessageBox>
#include <QTextEdit>
#include <QTimer>

namespace qv {

PresidentialsHost::PresidentialsHost(QWidget* main_window, ZivaDirivavController* controller,
                                     PresidentialMarkerManager* markers, QTextEdit* editor,
                                     AppServices* services, const QFont& standard_font,
                                     QObject* parent)
    : QObject(parent), main_window_(main_window), controller_(controller), markers_(markers),
      editor_(editor), services_(services), standard_font_(standard_font) {
    if (editor) {
        // remembered_cursor_ stays empty until the first cursor movement, so the panel's callback
        // can return no position.
        connect(editor, &QTextEdit::cursorPositionChanged, this, [this] {
            if (editor_) {
                remembered_cursor_ = editor_->textCursor().position();
            }
        });
    }
    if (markers) {
        connect(markers, &PresidentialMarkerManager::marker_fired, this,
                [this](const QString& preset_id, int pos) {
                    if (dialog_) {
                        dialog_->on_marker_fired(preset_id);
                    } else {
                        log(QStringLiteral("[PREZ] Marker fired: preset %1 at %2 (no stands "
                                           "panel to move)")
                                .arg(preset_id)
                                .arg(pos));
                    }
                });
    }
}

PresidentialsDialog* PresidentialsHost::presidentials_dialog() const {
    return dialog_;
}

QMessageBox* PresidentialsHost::beta_warning() const {
    return warning_;
}

void PresidentialsHost::watch_button(QWidget* button) {
    button_ = button;
    if (button) {
        button->installEventFilter(this);
    }
}

bool PresidentialsHost::eventFilter(QObject* watched, QEvent* event) {
    // Where the button sits in its window, for the usage log (and the
    // end-to-end tests, which click it).
    if (watched == button_ && button_ &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::Show)) {
        // Waits for the event loop, so that the layout can settle before the position is read.
        // Several events in a row queue several calls; the comparison with last_button_centre_
        // lets the first one log and drops repeats at the same point.
        QTimer::singleShot(0, this, [this] {
            if (!button_ || !button_->isVisible()) {
                return;
            }
            const QPoint c = button_->mapTo(button_->window(), button_->rect().center());
            if (c != last_button_centre_) {
                last_button_centre_ = c;
                log(QStringLiteral("[UI] Presidentials button at %1,%2").arg(c.x()).arg(c.y()));
            }
        });
    }
    return QObject::eventFilter(watched, event);
}

void PresidentialsHost::log_action(const QString& text) const {
    if (services_) {
        services_->log_action(text);
    } else {
        log(text);
    }
}

// Called with the panel already visible, it brings the panel to the front and does not close it.
void PresidentialsHost::toggle_presidentials_dialog() {
    if (SHOW_PRESIDENTIALS_UI != 1) {
        return;
    }
    if (!dialog_) {
        PresidentialsContext context;
        context.controller = controller_;
        context.markers = markers_;
        context.base_font = standard_font_;
        // The logger captures a guarded pointer instead of this, so it works without the host and
        // falls back to the plain log once the services are gone.
        QPointer<AppServices> services(services_);
        context.action_logger = [services](const QString& t) {
            if (services) {
                services->log_action(t);
            } else {
                log(t);
            }
        };
        context.remembered_cursor = [this] { return remembered_cursor_; };
        auto* dialog = new PresidentialsDialog(std::move(context), main_window_);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Clearing the pointer on closed, without waiting for the deletion, makes the next toggle
        // build a fresh panel.
        connect(dialog, &PresidentialsDialog::closed, this, [this] { dialog_.clear(); });
        dialog_ = dialog;
    }
    if (dialog_->isMinimized()) {
        dialog_->showNormal();
    }
    if (!dialog_->isVisible()) {
        // The warning is answered first; the panel shows when it closes,
        // without waiting inside a nested event loop.
        show_presidentials_beta_warning([this] { show_panel(); });
        return;
    }
    show_panel();
}

void PresidentialsHost::show_panel() {
    // The panel may have been closed while the warning was open.
    if (!dialog_) {
        return;
    }
    if (!dialog_->isVisible()) {
        // Changing a window flag hides a widget in Qt, so this comes before show().
        dialog_->setWindowFlag(Qt::WindowStaysOnTopHint, false);
        place_dialog_non_overlapping(dialog_);
        dialog_->show();
    }
    dialog_->raise();
    dialog_->activateWindow();
    log_action(QStringLiteral("Opened Presidentials dialog"));
}

void PresidentialsHost::show_presidentials_beta_warning(std::function<void()> then) {
    // One warning at a time: a second request raises the open one and drops its own callback,
    // while the first caller's callback still runs.
    if (warning_) {
        warning_->raise();
        warning_->activateWindow();
        return;
    }
    QMessageBox* box = make_presidentials_beta_warning(main_window_);
    warning_ = box;
    // The callback runs whatever the answer, one event-loop turn later. With this as context
    // nothing runs after the host is destroyed.
    connect(box, &QMessageBox::finished, this, [this, then] { QTimer::singleShot(0, this, then); });
    // show(), not open(): open() would make it window-modal; exec() would
    // wait in a nested event loop.
    box->show();
}

void PresidentialsHost::on_app_active() {
    if (dialog_ && dialog_->isVisible()) {
        dialog_->handle_app_active();
    }
}

} // namespace qv
