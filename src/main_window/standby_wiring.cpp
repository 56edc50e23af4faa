/*
 * Serves the script and reading position through a StandbyPrimary when there is a server, and
 * after follow() mirrors another computer through a StandbyFollower. Follower signals drive the
 * standby side: script changes go through reload_timer_ to reload_script(), positions go to
 * apply_position(), and losing the primary may lead to take_over(). The pair follower_ and
 * taken_over_ decides which role is active; both sides read it through is_standby() or directly. A
 * takeover keeps the follower object but sets taken_over_, so late signals and timers find nothing
 * to do until follow() starts a new round.
 */
#include "main_window/standby_wiring.h"

#include "app/app_info.h"
#include "app/log.h"
#include "app/settings.h"
#include "app/command_line.h"
#include "documents/document_commands.h"
#include "documents/document_opener.h"
#include "editor/custom_text_edit.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_manager.h"
#include "standby/standby_follower.h"
#include "standby/standby_primary.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTextDocument>

namespace qv {

namespace {

const QString SOURCE = QStringLiteral("standby");
// Reloads of the script on the standby are at least this far apart: a
// primary's typing arrives as a stream of edits.
constexpr int RELOAD_GAP_MS = 300;

// Text from another computer is read as any outside file is: the marks of a
// script this program wrote itself are taken off.
QString untrusted(QString text) {
    // The form with its leading space goes first, so the separator leaves together with the
    // attribute; the second removal catches an attribute with no space before it.
    text.remove(QStringLiteral(" trusted=\"1\""));
    text.remove(QStringLiteral("trusted=\"1\""));
    text.remove(QStringLiteral("<!-- QUORVELITH_TRUSTED -->"));
    return text;
}

} // namespace

// The primary side is built here; the standby side starts in follow(). The automatic takeover
// setting is read once, so a later change to it takes effect in the next StandbyWiring.
StandbyWiring::StandbyWiring(const Parts& parts) : QObject(parts.window), parts_(parts) {
    reload_timer_.setSingleShot(true);
    connect(&reload_timer_, &QTimer::timeout, this, &StandbyWiring::reload_script);
    auto settings = app_settings();
    auto_takeover_ = _coerce_bool(settings->value(QStringLiteral("standby/auto_takeover")), true);

    if (parts.server) {
        StandbyPrimary::Sources sources;
        // A local copy of the pointer is captured, because the lambda is called long after the
        // parts reference of this constructor has ended.
        DocumentCommands* documents = parts.documents;
        sources.script_text = [documents] {
            return documents->script_text(QStringLiteral("Standby.qvlith"));
        };
        sources.position = [this] { return current_position(); };
        primary_ = new StandbyPrimary(parts.server, sources, this);
        connect(parts.editor->document(), &QTextDocument::contentsChanged, this, [this] {
            // While following, the editor's text changes come from reload_script(), not from the
            // user, so they are not announced as this computer's own script.
            if (!is_standby()) {
                primary_->script_changed();
            }
        });
    }
    if (QMenu* file = parts.file_menu) {
        QAction* follow = new QAction(QStringLiteral("Follow Another Computer…"), this);
        follow->setObjectName(QStringLiteral("follow_computer_action"));
        connect(follow, &QAction::triggered, this, &StandbyWiring::ask_and_follow);
        // insertAction() puts the entry before close_action; with a null close_action Qt appends
        // it at the end of the menu.
        file->insertAction(parts.close_action, follow);
    }
}

StandbyWiring::~StandbyWiring() {
    // follow() puts the filter on the application and a takeover removes it; this covers a standby
    // that is destroyed while still following. Removing a filter that was not installed does
    // nothing.
    qApp->removeEventFilter(this);
}

// Asked for by the primary through its position source. Without a prompt the offset, fraction and
// words keep the defaults of standby::Position, and without a scroll engine the speed does.
standby::Position StandbyWiring::current_position() const {
    standby::Position p;
    if (PromptWindow* pw = parts_.prompt) {
        const PromptWindow::ReadingAnchor anchor = pw->reading_anchor();
        p.offset = anchor.position;
        p.fraction = anchor.line_fraction;
        // Up to 60 characters of the script from the reading position on; mid() returns fewer near
        // the end of the text.
        p.words = anchor.text.mid(anchor.position, 60);
    }
    if (ScrollManager* scroll = parts_.scroll) {
        p.speed = scroll->speed_factor();
    }
    // Derived from the speed, so the two agree: 0.0 or a negative speed counts as paused, 0.8 does
    // not.
    p.paused = p.speed <= 0.0;
    return p;
}

// Builds a dialog that deletes itself on close and returns at once; follow() runs later from the
// accepted signal.
void StandbyWiring::ask_and_follow() {
    auto* dialog = new QDialog(parts_.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Follow Another Computer"));
    auto* address = new QLineEdit(dialog);
    address->setPlaceholderText(QStringLiteral("192.168.1.20:8765"));
    auto* code = new QLineEdit(dialog);
    code->setPlaceholderText(QStringLiteral("The pairing code it shows"));
    code->setEchoMode(QLineEdit::Password);
    auto* error = new QLabel(dialog);
    error->setStyleSheet(QStringLiteral("color: #c0392b;"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Follow"));
    auto* form = new QFormLayout(dialog);
    form->addRow(QStringLiteral("Computer (address:port):"), address);
    form->addRow(QStringLiteral("Pairing code:"), code);
    form->addRow(error);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, address, code, error] {
        const std::optional<StandbyTarget> target = parse_standby_target(address->text());
        if (!target) {
            // The dialog stays open with what was typed, so the address can be corrected in place.
            error->setText(QStringLiteral("Give the computer as address:port."));
            return;
        }
        dialog->accept();
        // Spaces in the code are dropped, so a code typed in groups such as "12 34" is passed on
        // as "1234".
        follow(target->host, target->port, code->text().remove(QLatin1Char(' ')));
    });
    dialog->open();
}

void StandbyWiring::follow(const QString& host, quint16 port, const QString& code) {
    // Following again replaces the earlier follower. deleteLater() rather than delete, because
    // this may be reached while one of its signals is still being delivered.
    if (follower_) {
        follower_->stop();
        follower_->deleteLater();
    }
    // Cleared before the new follower exists, so that is_standby() turns true with it and
    // set_title() works again after an earlier takeover.
    taken_over_ = false;
    follower_ = new StandbyFollower(this);
    // The limit starts at the default, which stands if the stored value leaves it unchanged.
    int limit = StandbyFollower::DEFAULT_HEARTBEAT_LIMIT_MS;
    coerce_int(app_settings()->value(QStringLiteral("standby/heartbeat_ms")), &limit);
    follower_->set_heartbeat_limit_ms(limit);
    connect(follower_, &StandbyFollower::script_changed, this, [this] {
        const qint64 since = QDateTime::currentMSecsSinceEpoch() - last_reload_ms_;
        // A running timer is left alone, so a burst of edits ends in one reload that reads the
        // newest script. The wait is what remains of the gap: 100 ms after the last reload it is
        // 200 ms, after 300 ms or more it is 0. The clamp also holds it at 300 if the clock was
        // set back.
        if (!reload_timer_.isActive()) {
            reload_timer_.start(int(std::clamp<qint64>(RELOAD_GAP_MS - since, 0, RELOAD_GAP_MS)));
        }
    });
    connect(follower_, &StandbyFollower::position_received, this, &StandbyWiring::apply_position);
    connect(follower_, &StandbyFollower::following_changed, this, [this](bool following) {
        if (following) {
            set_title(QStringLiteral("following"));
            show_banner(QStringLiteral("Standby for %1 — following").arg(follower_->host()),
                        QStringLiteral("#1f6f3f"), true);
        }
    });
    connect(follower_, &StandbyFollower::primary_lost, this, [this](qint64 silent) {
        set_title(QStringLiteral("primary lost"));
        show_banner(QStringLiteral("%1 silent for %2 s — press Space or Take Over")
                        .arg(follower_->host())
                        .arg(double(silent) / 1000.0, 0, 'f', 1),
                    QStringLiteral("#c0392b"), true);
        // The title and the red banner come first; with automatic takeover take_over() then
        // replaces both within the same call.
        if (auto_takeover_) {
            take_over();
        }
    });
    connect(follower_, &StandbyFollower::primary_back, this, [this] {
        set_title(QStringLiteral("following"));
        show_banner(QStringLiteral("Standby for %1 — following").arg(follower_->host()),
                    QStringLiteral("#1f6f3f"), true);
    });
    connect(follower_, &StandbyFollower::refused, this, [this](const QString& reason) {
        show_banner(QStringLiteral("%1 refused: %2").arg(follower_->host(), reason),
                    QStringLiteral("#c0392b"), false);
    });
    // On the application object the filter sees key presses for whichever widget has the focus.
    // Installing it again when following a second time does not double it; Qt moves it to the
    // front.
    qApp->installEventFilter(this);
    set_title(QStringLiteral("connecting"));
    show_banner(QStringLiteral("Standby for %1 — connecting").arg(host), QStringLiteral("#555555"),
                false);
    log(QStringLiteral("Standby: connecting to %1:%2").arg(host).arg(port));
    // Started last, when the signals are connected and the connecting banner is up, so that an
    // early answer is neither missed nor overwritten.
    follower_->start(host, port, code);
}

// Runs when reload_timer_ fires. The check covers a takeover in the meantime: from then on the
// text belongs to the user and must not be replaced.
void StandbyWiring::reload_script() {
    if (!follower_ || taken_over_) {
        return;
    }
    last_reload_ms_ = QDateTime::currentMSecsSinceEpoch();
    const QString error = parts_.opener->load_recovered_text(untrusted(follower_->script()));
    if (!error.isEmpty()) {
        log(QStringLiteral("Standby: the script from %1 could not be read: %2")
                .arg(follower_->host(), error));
    }
    // Set again after each load, so the script stays read-only whatever the load did to the
    // editor. A failed load is logged and the steps from here on still run.
    parts_.editor->setReadOnly(true);
    set_title(follower_->lost() ? QStringLiteral("primary lost") : QStringLiteral("following"));
    log(QStringLiteral("Standby: script revision %1 shown (%2 characters)")
            .arg(follower_->revision())
            .arg(parts_.editor->document()->characterCount()));
    // Positions that arrived during the wait were skipped, so the latest one is applied to the new
    // text. The lag of -1 keeps this call out of the lag log.
    apply_position(follower_->position(), -1);
}

void StandbyWiring::apply_position(const standby::Position& position, qint64 lag_ms) {
    // While a reload is pending, the offsets may belong to a script that is not shown yet;
    // reload_script() catches up afterwards.
    if (taken_over_ || reload_timer_.isActive()) {
        return;
    }
    PromptWindow* pw = parts_.prompt;
    if (!pw) {
        return;
    }
    // The standby's own engine stays still: the primary's position moves it.
    ScrollManager* scroll = parts_.scroll;
    if (scroll && scroll->speed_factor() > 0.0) {
        scroll->stop_scrolling(SOURCE, false);
    }
    const PromptWindow::ReadingAnchor here = pw->reading_anchor();
    // Moves the prompt only for another character or more than 0.02 of a line: at the same offset,
    // 0.50 against 0.51 is left alone, 0.50 against 0.53 is restored. This spares a restore for
    // tiny differences.
    if (here.position != position.offset ||
        std::abs(here.line_fraction - position.fraction) > 0.02) {
        PromptWindow::ReadingAnchor anchor;
        anchor.position = position.offset;
        anchor.line_fraction = position.fraction;
        // The same script here: its positions are the primary's.
        anchor.text = here.text;
        pw->restore_reading_anchor(anchor);
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // At most one line per second, however often positions arrive.
    if (lag_ms >= 0 && now - last_lag_log_ms_ >= 1000) {
        last_lag_log_ms_ = now;
        log(QStringLiteral("Standby: primary at character %1, here at %2 (lag %3 ms)")
                .arg(position.offset)
                .arg(pw->reading_anchor().position)
                .arg(lag_ms));
    }
}

void StandbyWiring::take_over() {
    if (!follower_ || taken_over_) {
        return;
    }
    // Set before anything else, so that reloads, positions and title changes set off by the steps
    // below return early, and a second call does nothing.
    taken_over_ = true;
    reload_timer_.stop();
    qApp->removeEventFilter(this);
    // Position and host are copied before the follower is stopped, since the log, the banner and
    // the scrolling below still need them.
    const standby::Position last = follower_->position();
    const QString host = follower_->host();
    follower_->stop();
    parts_.editor->setReadOnly(false);
    // The script exists here without a file of its own, so it is marked as unsaved.
    parts_.editor->document()->setModified(true);
    parts_.window->setWindowTitle(document_window_title(QStringLiteral("Untitled")));
    log(QStringLiteral("Standby: took over from %1 at character %2, speed %3%4")
            .arg(host)
            .arg(parts_.prompt ? parts_.prompt->reading_anchor().position : -1)
            .arg(last.speed)
            .arg(last.paused ? QStringLiteral(" (paused)") : QString()));
    show_banner(QStringLiteral("Took over from %1").arg(host),
                QStringLiteral("#b9770e"), false);
    QTimer::singleShot(5000, this, [this] {
        if (banner_) {
            banner_->hide();
        }
    });
    // A paused primary leaves the standby paused at the same place; otherwise scrolling starts at
    // the primary's last speed, as apply_position() had kept the engine here still.
    if (!last.paused && last.speed > 0.0 && parts_.scroll) {
        parts_.scroll->set_speed(last.speed, SOURCE);
    }
}

bool StandbyWiring::eventFilter(QObject* watched, QEvent* event) {
    if (is_standby() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            if (follower_->following()) {
                take_over();
            }
            // Plain Space is swallowed for as long as this is a standby, even before following has
            // begun, so it cannot reach the play and pause handling. Space with a modifier passes
            // through.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void StandbyWiring::show_banner(const QString& text, const QString& colour, bool with_button) {
    // Built at the first use and then reused: later calls change the colour, the text and the
    // button.
    if (!banner_) {
        banner_ = new QWidget(parts_.window);
        banner_->setObjectName(QStringLiteral("standby_banner"));
        banner_->setAttribute(Qt::WA_StyledBackground);
        auto* row = new QHBoxLayout(banner_);
        row->setContentsMargins(10, 4, 6, 4);
        banner_text_ = new QLabel(banner_);
        take_over_button_ = new QPushButton(QStringLiteral("Take Over"), banner_);
        take_over_button_->setObjectName(QStringLiteral("take_over_button"));
        take_over_button_->setAutoDefault(false);
        connect(take_over_button_, &QPushButton::clicked, this, &StandbyWiring::take_over);
        row->addWidget(banner_text_, 1);
        row->addWidget(take_over_button_);
        // Above the toolbar, pushing the window's content down.
        if (auto* layout = qobject_cast<QBoxLayout*>(parts_.window->centralWidget()->layout())) {
            layout->insertWidget(0, banner_);
        }
    }
    banner_->setStyleSheet(
        QStringLiteral("#standby_banner { background: %1; } QLabel { color: white; font-weight: bold; }")
            .arg(colour));
    banner_text_->setText(text);
    take_over_button_->setVisible(with_button);
    banner_->show();
}

void StandbyWiring::set_title(const QString& state) {
    // After a takeover the window carries an ordinary document title, which late follower signals
    // must not overwrite.
    if (follower_ && !taken_over_) {
        parts_.window->setWindowTitle(QStringLiteral("Standby for %1 — %2").arg(follower_->host(), state));
    }
}

} // namespace qv
