/*
 * Diffs the editor's plain text against the prompt's to carry a position across, then moves the
 * prompt's cursor and scroll bar to it. The mapping step answers -1 when the editor or the prompt
 * view is gone, and the scrolling step then stops before touching, recording or logging anything.
 */
#include "find/prompt_hit_scroller.h"

#include "app/log.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/app_services.h"

#include <QJsonObject>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace qv {

PromptHitScroller::PromptHitScroller(QTextEdit* editor, PromptWindow* prompt, AppServices* services)
    : editor_(editor), prompt_(prompt), services_(services) {
    // The same settings as the bookmark jump: exact, word-aligned, bounded.
    DiffOptions options;
    options.line_mode = false;
    options.semantic_cleanup = true;
    options.timeout_seconds = 0.5;
    differ_.set_options(options);
}

int PromptHitScroller::prompt_position_for(int editor_pos) {
    if (!editor_ || !prompt_ || !prompt_->current_edit) {
        return -1;
    }
    QTextEdit* view = prompt_->current_edit;
    int pos = differ_.map_position(editor_->toPlainText(), view->toPlainText(), editor_pos);
    // A negative answer falls back to the editor's own position, which the clamp below keeps
    // within the prompt.
    if (pos < 0) {
        pos = editor_pos;
    }
    // The character count includes the final paragraph separator, so "abc" counts 4 and its last
    // cursor position is 3.
    return std::clamp(pos, 0, std::max(0, view->document()->characterCount() - 1));
}

int PromptHitScroller::scroll_prompt_to_found(int editor_pos) {
    const int prompt_pos = prompt_position_for(editor_pos);
    if (prompt_pos < 0) {
        return -1;
    }
    QTextEdit* view = prompt_->current_edit;
    QScrollBar* bar = view->verticalScrollBar();
    // Read before the cursor is placed, since that can already move the bar.
    const int old_value = bar->value();
    QTextCursor cursor(view->document());
    cursor.setPosition(prompt_pos);
    // Placing the cursor may already scroll it into view; the hit's line
    // then goes from wherever it is to the top.
    view->setTextCursor(cursor);
    bar->setValue(bar->value() + view->cursorRect(cursor).top());
    if (services_) {
        services_->record_event(
            QStringLiteral("scroll_sync"),
            QJsonObject{{QStringLiteral("source"), QStringLiteral("find_replace_scroll_prompt")},
                        {QStringLiteral("old_prompt_scroll"), old_value},
                        {QStringLiteral("new_prompt_scroll"), bar->value()},
                        {QStringLiteral("prompt_pos"), prompt_pos}},
            false);
    }
    log(QStringLiteral("Scrolled prompt to found position %1").arg(prompt_pos));
    return prompt_pos;
}

} // namespace qv
