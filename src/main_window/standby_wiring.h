#pragma once

#include "standby/standby_protocol.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QPushButton;
class QWidget;

namespace qv {

class CustomTextEdit;
class DocumentCommands;
class DocumentOpener;
class PromptWindow;
class RemoteServer;
class ScrollManager;
class StandbyFollower;
class StandbyPrimary;

// Hot standby in the main window. As a primary (always built): the script
// and the reading position go to the standbys the remote control lets
// follow. As a standby (follow()): the script is shown read-only at the
// primary's words, the title says whom it follows, and when the primary goes
// silent a red banner says so and the standby takes over (at once when
// automatic takeover is on, else with Space or the Take Over button): an
// ordinary untitled, modified script scrolling on from the last position at
// the last speed.
class StandbyWiring : public QObject {
    Q_OBJECT
public:
    // What hot standby is wired to: the window, its editor, documents,
    // prompt and scroll engine are required; without the remote's server
    // this computer cannot be followed; without the File menu there is no
    // "Follow Another Computer…".
    struct Parts {
        QMainWindow* window = nullptr;
        CustomTextEdit* editor = nullptr;
        DocumentCommands* documents = nullptr;
        DocumentOpener* opener = nullptr;
        PromptWindow* prompt = nullptr;
        ScrollManager* scroll = nullptr;
        RemoteServer* server = nullptr;
        QMenu* file_menu = nullptr;
        // The menu command "Follow Another Computer…" goes before.
        QAction* close_action = nullptr;
    };
    explicit StandbyWiring(const Parts& parts);
    ~StandbyWiring() override;

    StandbyPrimary* primary() const { return primary_; }
    StandbyFollower* follower() const { return follower_; }
    bool is_standby() const { return follower_ != nullptr && !taken_over_; }
    bool taken_over() const { return taken_over_; }

    void follow(const QString& host, quint16 port, const QString& code);
    // File > Follow Another Computer…: asks for the address and the code.
    void ask_and_follow();
    void take_over();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    standby::Position current_position() const;
    void reload_script();
    void apply_position(const standby::Position& position, qint64 lag_ms);
    void show_banner(const QString& text, const QString& colour, bool with_button);
    void set_title(const QString& state);

    Parts parts_;
    StandbyPrimary* primary_ = nullptr;
    StandbyFollower* follower_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* banner_text_ = nullptr;
    QPushButton* take_over_button_ = nullptr;
    QTimer reload_timer_;
    qint64 last_reload_ms_ = 0;
    qint64 last_lag_log_ms_ = 0;
    bool auto_takeover_ = true;
    bool taken_over_ = false;
};

} // namespace qv
