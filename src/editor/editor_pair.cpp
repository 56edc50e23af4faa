/*
 * Keeps two editors in step by copying HTML between them in either direction. Changes in the
 * script editor reach the twin lazily, through a stale flag that edit_window() checks, while
 * changes in the twin are pushed back at once by mirror_edit_window_to_html_edit(). Both editors
 * feed their selections into one cache, keyed by editor.
 */
#include "editor/editor_pair.h"

#include "app/log.h"
#include "editor/custom_text_edit.h"

#include <QDateTime>
#include <QSignalBlocker>
#include <QTextEdit>

namespace qv {

EditorPair::EditorPair(QWidget* host) : QObject(host) {
    edit_window_ = new QTextEdit(host);
    edit_window_->setObjectName(QStringLiteral("edit_window"));
    edit_window_->hide();
    html_edit_ = new CustomTextEdit();
    html_edit_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    html_edit_->setReadOnly(false);
    html_edit_->setFocusPolicy(Qt::StrongFocus);
    html_edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(html_edit_, &QTextEdit::selectionChanged, this,
            [this] { cache_selection(html_edit_); });
    connect(edit_window_, &QTextEdit::selectionChanged, this,
            [this] { cache_selection(edit_window_); });
}

EditorPair::~EditorPair() {
    // Until the window lays it out, nothing else owns the script editor.
    if (!html_edit_->parent()) {
        delete html_edit_;
    }
}

QTextEdit* EditorPair::edit_window() const {
    if (twin_stale_) {
        // Cleared before the copy, so a call that comes back here from setHtml()'s signals does
        // not copy again.
        twin_stale_ = false;
        edit_window_->setHtml(html_edit_->toHtml());
    }
    return edit_window_;
}

QTextEdit* EditorPair::active_editor() const {
    if (edit_window_->hasFocus()) {
        return edit_window();
    }
    if (html_edit_->hasFocus()) {
        return html_edit_;
    }
    // A stale twin's selection goes with its catching up.
    if (!twin_stale_ && edit_window_->textCursor().hasSelection()) {
        return edit_window_;
    }
    return html_edit_;
}

QString EditorPair::key_of(QTextEdit* editor) const {
    return editor == edit_window_ ? QStringLiteral("edit_window") : QStringLiteral("html_edit");
}

double EditorPair::now() const {
    return wall_clock_ ? wall_clock_() : QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

void EditorPair::cache_selection(QTextEdit* editor) {
    const QTextCursor c = editor->textCursor();
    // An empty selection does not overwrite the entry, so the last real one survives a click that
    // clears it.
    if (!c.hasSelection()) {
        return;
    }
    const QString key = key_of(editor);
    selection_cache_[key] = std::make_pair(c.selectionStart(), c.selectionEnd());
    selection_cache_ts_[key] = now();
}

std::optional<std::pair<int, int>> EditorPair::recent_cached_selection(QTextEdit* editor) const {
    const QString key = key_of(editor);
    const auto it = selection_cache_.constFind(key);
    if (it == selection_cache_.constEnd() || it->first == it->second) {
        return std::nullopt;
    }
    // A selection cached at 100.0 still counts at 101.0 but not at 101.2.
    if (now() - selection_cache_ts_.value(key, 0.0) > 1.0) {
        return std::nullopt;
    }
    return *it;
}

// The twin must not be stale here: edit_window() would refresh it from the script editor first,
// and its own edits would be lost.
void EditorPair::mirror_edit_window_to_html_edit(const QString& reason) {
    in_mirror_sync_ = true;
    {
        QSignalBlocker block_editor(html_edit_);
        QSignalBlocker block_document(html_edit_->document());
        html_edit_->setHtml(edit_window()->toHtml());
    }
    // Reset before mirrored() goes out, so its listeners no longer see a copy in progress.
    in_mirror_sync_ = false;
    html_edit_->viewport()->update();
    log(QStringLiteral("[UI] Mirrored edit window into the editor (%1)").arg(reason));
    Q_EMIT mirrored();
}

} // namespace qv
