#pragma once

#include <QObject>

namespace qv {

class TeleprompterApp;

// Screens, the external monitor, full screen and the mirror window.
class DisplayManager : public QObject {
    Q_OBJECT
public:
    explicit DisplayManager(TeleprompterApp* app);

    // Construction step 14: the mirror window (hidden) and its timer.
    void create_mirror_window();
    // Construction step 20: screen signals, the first evaluation, the poll.
    void watch_screens();
    // Construction step 22 (queued): place the prompt window.
    void position_prompt_window();

private:
    TeleprompterApp* app_;
};

} // namespace qv
