#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class QScrollBar;
class QToolButton;
class QWidget;

namespace qv {

class AppServices;
class CueMarkerManager;
class CueSender;
class CueTargetStore;
class CustomTextEdit;
class DocumentCommands;
class DocumentTextCache;
class EditorClipboard;
class MarkerUndoManager;
class PositionMapCache;
class PromptWindow;
class ScrollControlsPlacement;
class ScrollManager;

// The main window's side of the cues: the manager on the script editor (in
// the undo history, the clipboard and the script file), the operator's
// targets, Edit > Insert Cue, the reading line's place on each scroll step,
// and the sending and reporting of fired cues.
class CueWiring : public QObject {
    Q_OBJECT
public:
    // What the cues are wired to. The editor, the services, the scroll
    // engine and the window are required; the others may be missing.
    struct Parts {
        QWidget* window = nullptr; // owner, and parent of its dialogs
        CustomTextEdit* editor = nullptr;
        AppServices* services = nullptr;
        ScrollManager* scroll = nullptr;
        // Only this prompt's reading line fires cues.
        PromptWindow* prompt = nullptr;
        MarkerUndoManager* undo = nullptr;
        EditorClipboard* clipboard = nullptr;
        DocumentCommands* documents = nullptr;
        ScrollControlsPlacement* scroll_controls = nullptr;
        QMenu* edit_menu = nullptr;
        QToolButton* lock_button = nullptr;
    };
    explicit CueWiring(const Parts& parts);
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
    // A line in the scroll-controls panel, when it is there.
    void show_notice(const QString& text);
    // The script position of the end of the line on `window`'s reading line.
    int reading_position(PromptWindow* window);

    Parts parts_;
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
