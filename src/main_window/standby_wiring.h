#pragma once

#include "standby/standby_protocol.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;
class QPushButton;
class QWidget;

namespace qv {

class StandbyFollower;
class StandbyPrimary;
class TeleprompterApp;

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
    explicit StandbyWiring(TeleprompterApp* app);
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

    TeleprompterApp* app_;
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
