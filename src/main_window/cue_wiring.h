#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QScrollBar;

namespace qv {

class CueMarkerManager;
class CueSender;
class CueTargetStore;
class PromptWindow;
class TeleprompterApp;
class DocumentTextCache;
class PositionMapCache;

// The main window's side of the cues: the manager on the script editor (in
// the undo history, the clipboard and the script file), the operator's
// targets, Edit > Insert Cue, the reading line's place on each scroll step,
// and the sending and reporting of fired cues.
class CueWiring : public QObject {
    Q_OBJECT
public:
    explicit CueWiring(TeleprompterApp* app);
    ~CueWiring() override;

    CueMarkerManager* manager() const { return manager_; }
    CueTargetStore* targets() const { return targets_; }
    CueSender* sender() const { return sender_; }
    QAction* insert_action() const { return insert_action_; }

    // Edit > Insert Cue: asks for the name and target (or says where to add
    // targets) without blocking.
    void open_insert_dialog();

private:
    void on_step(PromptWindow* window, int from, int to);
    void on_fired(const QString& name, const QString& target, int pos);
    // The script position of the end of the line on `window`'s reading line.
    int reading_position(PromptWindow* window);

    TeleprompterApp* app_;
    CueMarkerManager* manager_ = nullptr;
    CueTargetStore* targets_ = nullptr;
    CueSender* sender_ = nullptr;
    QAction* insert_action_ = nullptr;
    QPointer<QScrollBar> last_bar_;
    int last_value_ = 0;
    std::unique_ptr<DocumentTextCache> prompt_text_;
    std::unique_ptr<DocumentTextCache> editor_text_;
    std::unique_ptr<PositionMapCache> position_map_;
};

} // namespace qv
