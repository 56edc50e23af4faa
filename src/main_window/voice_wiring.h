#pragma once

#include <QObject>
#include <QPointer>

class QAction;

namespace qv {

class TeleprompterApp;
class VoiceFollow;
class VoiceSettingsDialog;

// Voice follow on the main window: the "Follow Voice" toolbar toggle, its
// menu with the settings, its hotkey, and --follow-voice at start-up.
class VoiceWiring : public QObject {
    Q_OBJECT
public:
    explicit VoiceWiring(TeleprompterApp* app);
    VoiceFollow* follow() const { return follow_; }

private:
    void show_state(bool on, const QString& detached_by);
    void explain(const QString& reason);
    // The toggle after a switch by hand or by a remote command.
    void settle_toggle();

    TeleprompterApp* app_;
    VoiceFollow* follow_ = nullptr;
    QAction* toggle_ = nullptr;
    QPointer<VoiceSettingsDialog> dialog_;
};

} // namespace qv
