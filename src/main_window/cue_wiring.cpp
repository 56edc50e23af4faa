/*
 * Joins the cue marks in the script to the scrolling prompt and to the targets they fire. Each
 * scroll step of the wired prompt is turned into a position in the editor's script and handed to
 * the marker manager, whose cue_fired signal leads to on_fired, where the target is looked up,
 * reported and sent to. Failures come back from the sender by signal. The insert dialog feeds the
 * other end, adding cues at the editor's cursor.
 */
#include "main_window/cue_wiring.h"

#include "app/log.h"
#include "clipboard/editor_clipboard.h"
#include "cues/cue_marker_manager.h"
#include "cues/cue_sender.h"
#include "cues/cue_target_store.h"
#include "cues/insert_cue_dialog.h"
#include "documents/document_commands.h"
#include "editor/custom_text_edit.h"
#include "markers/marker_undo_manager.h"
#include "presidentials/marker_text_cache.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_controls_placement.h"
#include "scroll/scroll_manager.h"
#include "state/app_services.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QSet>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// Logs where a toolbar button sits in its window whenever it shows, moves
// or resizes ("[UI] Lock button at x,y"): the cues' end-to-end test links
// the prompt to the editor with it, so that a bookmark jumps the prompt.
class ButtonPositionLog : public QObject {
public:
    // Being a child of the button, the filter lives exactly as long as the button needs it and
    // nobody has to delete it.
    ButtonPositionLog(QToolButton* button, const QString& name)
        : QObject(button), button_(button), name_(name) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == button_ && (event->type() == QEvent::Move || event->type() == QEvent::Show ||
                                   event->type() == QEvent::Resize)) {
            // The filter sees the event before the button does, so the position is read from the
            // event loop afterwards. By then the button may be hidden or gone, which the guard and
            // the visibility test cover.
            QPointer<QToolButton> guard(button_);
            const QString name = name_;
            QTimer::singleShot(0, this, [guard, name] {
                if (guard && guard->isVisible()) {
                    // The centre in window coordinates: a 24 by 24 button whose corner is at
                    // 100,40 has its own centre at 11,11 and logs 111,51.
                    const QPoint c = guard->mapTo(guard->window(), guard->rect().center());
                    log(QStringLiteral("[UI] %1 button at %2,%3").arg(name).arg(c.x()).arg(c.y()));
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QToolButton* button_;
    QString name_;
};

QSet<QString> name_set(const CueTargetStore* store) {
    const QStringList names = store->names();
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

CueWiring::CueWiring(const Parts& parts)
    : QObject(parts.window), parts_(parts), prompt_text_(std::make_unique<DocumentTextCache>()),
      editor_text_(std::make_unique<DocumentTextCache>()),
      position_map_(std::make_unique<PositionMapCache>()) {
    CustomTextEdit* edit = parts.editor;
    targets_ = new CueTargetStore(this);
    sender_ = new CueSender(this);
    manager_ = new CueMarkerManager(edit, this);
    // The store's signal only reports later changes, so the manager gets the present names here
    // first and a fresh set on each change after that.
    manager_->set_known_targets(name_set(targets_));
    connect(targets_, &CueTargetStore::changed, this,
            [this] { manager_->set_known_targets(name_set(targets_)); });
    edit->add_marks(manager_);
    if (parts.undo) {
        parts.undo->add_marks(manager_);
    }
    if (parts.clipboard) {
        parts.clipboard->cues = manager_;
    }
    if (parts.documents) {
        parts.documents->parts.cues = manager_;
    }
    connect(manager_, &CueMarkerManager::cue_fired, this, &CueWiring::on_fired);
    // A target that fails is reported only here, possibly well after on_fired has logged the cue
    // as fired.
    connect(sender_, &CueSender::target_failed, this,
            [this](const QString& target, const QString& reason) {
                show_notice(QStringLiteral("Cue target %1 not answering").arg(target));
                parts_.services->log_action(
                    QStringLiteral("Cue target not answering: %1 (%2)").arg(target, reason));
            });
    connect(parts.scroll, &ScrollManager::stepped, this, &CueWiring::on_step);
    if (parts.lock_button) {
        new ButtonPositionLog(parts.lock_button, QStringLiteral("Lock"));
    }

    if (QMenu* edit_menu = parts.edit_menu) {
        edit_menu->addSeparator();
        insert_action_ = edit_menu->addAction(QStringLiteral("Insert Cue..."));
        insert_action_->setObjectName(QStringLiteral("insert_cue_action"));
        insert_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K));
        insert_action_->setToolTip(
            QStringLiteral("A cue at the cursor fires a target when the reading line passes it"));
        connect(insert_action_, &QAction::triggered, this, &CueWiring::open_insert_dialog);
    }
}

void CueWiring::show_notice(const QString& text) {
    if (parts_.scroll_controls) {
        parts_.scroll_controls->show_notice(text);
    }
}

// Defined here because the header only forward-declares the cache classes, and unique_ptr needs
// their full definition to delete them.
CueWiring::~CueWiring() = default;

void CueWiring::open_insert_dialog() {
    parts_.services->log_action(QStringLiteral("Selected 'Insert Cue' from menu"));
    const QStringList names = targets_->names();
    if (names.isEmpty()) {
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Insert Cue"),
                                    QStringLiteral("There are no cue targets yet: add one in "
                                                   "Settings under Cue Targets."),
                                    QMessageBox::Ok, parts_.window);
        box->setObjectName(QStringLiteral("no_cue_targets_box"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    // The cursor now: the dialog takes the focus from the editor.
    const int pos = parts_.editor->textCursor().position();
    auto* dialog = new InsertCueDialog(names, parts_.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog stays open without blocking, so the manager is checked again when the choice
    // arrives.
    QPointer<CueMarkerManager> manager(manager_);
    connect(dialog, &InsertCueDialog::chosen, this,
            [manager, pos](const QString& name, const QString& target) {
                if (manager) {
                    manager->add_cue_at(pos, name, target);
                }
            });
    dialog->open();
}

// Finds the prompt character at the reading line, halfway across the viewport, moves to the end of
// its line and maps that place from the prompt's text to the script's.
int CueWiring::reading_position(PromptWindow* window) {
    auto* view = window->current_edit;
    const int h = view->viewport()->height();
    // Keeps the point inside the viewport: at a height of 600, y runs from 0 to 599. The inner max
    // keeps the upper bound from becoming -1 at height 0, which std::clamp does not allow.
    const int y = std::clamp(window->reading_line_y(view), 0, std::max(0, h - 1));
    QTextCursor cursor = view->cursorForPosition(QPoint(view->viewport()->width() / 2, y));
    // The whole line on the reading line counts as reached.
    cursor.movePosition(QTextCursor::EndOfLine);
    const QString& prompt = prompt_text_->text(view->document());
    const QString& script = editor_text_->text(parts_.editor->document());
    const int mapped = position_map_->map(prompt, prompt_text_->generation(), script,
                                          editor_text_->generation(), cursor.position());
    // A negative result means no mapping; the prompt's own position then stands in, held to the
    // script's length. Position 120 in a script of 100 characters becomes 100.
    return mapped >= 0 ? mapped : std::clamp(cursor.position(), 0, int(script.size()));
}

void CueWiring::on_step(PromptWindow* window, int from, int to) {
    if (!window || window != parts_.prompt || !window->current_edit ||
        manager_->cues().isEmpty()) {
        // Forgetting the bar makes the next accepted step count as a jump, since the steps skipped
        // here were not followed.
        last_bar_ = nullptr;
        return;
    }
    try {
        QScrollBar* bar = window->current_edit->verticalScrollBar();
        // Moved by nothing but the scroll since the last step: else a jump.
        const bool continuous = bar == last_bar_ && from == last_value_;
        // Both values are stored before the mapping, so a step that throws still leaves the right
        // starting point for the next one.
        last_bar_ = bar;
        last_value_ = to;
        manager_->reading_position_changed(reading_position(window), continuous);
    } catch (const std::exception& e) {
        log(QStringLiteral("[CUE] Reading line step failed: %1").arg(QString::fromUtf8(e.what())));
    }
}

void CueWiring::on_fired(const QString& name, const QString& target, int pos) {
    // Looked up by name at the moment of firing, so the target's current settings apply; a cue
    // whose target has been removed is reported and not sent.
    const CueTarget* t = targets_->find(target);
    const QString shown = name.isEmpty() ? QStringLiteral("Cue") : name;
    if (!t) {
        parts_.services->log_action(
            QStringLiteral("Cue not fired: %1 \u2192 %2 (no such target in the settings)")
                .arg(shown, target));
        show_notice(QStringLiteral("Cue %1: no target %2").arg(shown, target));
        return;
    }
    parts_.services->log_action(QStringLiteral("Cue fired: %1 \u2192 %2").arg(shown, target));
    log(QStringLiteral("[CUE] Cue fired: %1 -> %2 at %3 (%4)")
            .arg(shown, target)
            .arg(pos)
            .arg(t->describe()));
    show_notice(QStringLiteral("Cue: %1 \u2192 %2").arg(shown, target));
    sender_->send(*t, name);
}

} // namespace qv
