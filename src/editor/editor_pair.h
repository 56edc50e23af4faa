#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QTextEdit;
class QWidget;

namespace qv {

class CustomTextEdit;

// The script editor the operator types into and its hidden twin (the
// secondary editor that holds a copy of the script for formatting commands),
// which of the two a command acts on, the short-lived cache of their last
// selections, and the copy of the twin back into the script editor.
class EditorPair : public QObject {
    Q_OBJECT
public:
    // Creates both editors; the twin is a hidden child of `host`, the script
    // editor has no parent until the window lays it out.
    explicit EditorPair(QWidget* host);
    ~EditorPair() override;

    CustomTextEdit* html_edit() const { return html_edit_; }
    // The hidden twin, brought up to date with the script editor first.
    QTextEdit* edit_window() const;
    // The script editor changed: the twin copies it when it is next read,
    // not on every keystroke.
    void mark_twin_stale() { twin_stale_ = true; }
    bool twin_stale() const { return twin_stale_; }
    // The twin as it is, for settings that survive its catching up (fonts);
    // it is marked stale, so its text is copied again when next read.
    QTextEdit* twin_for_settings() {
        twin_stale_ = true;
        return edit_window_;
    }
    // Whether `editor` is the twin, without bringing it up to date.
    bool is_twin(const QTextEdit* editor) const { return editor && editor == edit_window_; }

    // The editor a formatting command acts on: the focused one, else the
    // twin while it holds a selection, else the script editor.
    QTextEdit* active_editor() const;

    // Remembers the editor's selection for one second (a toolbar click can
    // take the focus, and with it the selection, before the command runs).
    void cache_selection(QTextEdit* editor);
    std::optional<std::pair<int, int>> recent_cached_selection(QTextEdit* editor) const;
    // Wall clock of the selection cache in seconds; tests may substitute it.
    void set_wall_clock(std::function<double()> clock) { wall_clock_ = std::move(clock); }

    // Copies the twin into the script editor without the editor's signals.
    void mirror_edit_window_to_html_edit(const QString& reason);
    // True while that copy runs (the bookmarks ignore the text it replaces).
    bool in_mirror_sync() const { return in_mirror_sync_; }

Q_SIGNALS:
    // The twin was copied into the script editor: the prompt needs a rebuild.
    void mirrored();

private:
    QString key_of(QTextEdit* editor) const;
    double now() const;

    CustomTextEdit* html_edit_ = nullptr;
    QTextEdit* edit_window_ = nullptr;
    QMap<QString, std::pair<int, int>> selection_cache_;
    QMap<QString, double> selection_cache_ts_;
    std::function<double()> wall_clock_;
    bool in_mirror_sync_ = false;
    mutable bool twin_stale_ = false;
};

} // namespace qv
