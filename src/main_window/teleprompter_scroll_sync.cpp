// The main window's mirroring of scroll positions: the editor's scroll bar
// and its outer twin, the prompt's bar and view, the guard against a
// sudden jump to the top while unlinked, and what diagnostics records of it.
#include "main_window/teleprompter_app.h"

#include "app/log.h"
#include "diagnostics/diagnostics_manager.h"
#include "editor/custom_text_edit.h"
#include "main_window/marker_wiring.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/custom_scrollbar.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

#include <QAbstractTextDocumentLayout>
#include <QJsonObject>
#include <QScrollBar>
#include <QTextBlock>

namespace qv {

// The inner and the outer bar drive each other. This doesn't loop, because a scroll bar emits
// valueChanged only for a real change: the second setValue() finds the value already in place and
// ends the round.
void TeleprompterApp::mirror_editor_scrollbars() {
    QScrollBar* inner = html_edit()->verticalScrollBar();
    connect(inner, &QScrollBar::valueChanged, custom_scrollbar_, &QScrollBar::setValue);
    connect(custom_scrollbar_, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    connect(inner, &QScrollBar::rangeChanged, custom_scrollbar_, &QScrollBar::setRange);
    // The signals report later changes only, so the present range is copied once by hand. The page
    // step is copied here as well, since rangeChanged doesn't carry it.
    custom_scrollbar_->setRange(inner->minimum(), inner->maximum());
    custom_scrollbar_->setPageStep(inner->pageStep());
    // This is the way from the outer bar to the prompt's view; update_prompt_scrollbar_value()
    // covers the way back.
    connect(prompt_scrollbar_, &QScrollBar::valueChanged, this,
            &TeleprompterApp::update_prompt_scroll_position);
    custom_scrollbar_->set_double_click_callback([this] { prompt_sync_->sync_edit_to_prompt(); });
    prompt_scrollbar_->set_double_click_callback([this] { prompt_sync_->sync_prompt_to_edit(); });
}

// Recognises a fall from well down the script to almost the top. From 200 to 20 counts, being a
// drop of 180; from 199 to 0 and from 200 to 21 don't. Upward moves in value never match.
bool TeleprompterApp::is_suspicious_jump(int old_value, int new_value) {
    return old_value >= 200 && new_value <= 20 && old_value - new_value >= 100;
}

// new_value is the position that was asked for, so for a suppressed jump it isn't the one on
// screen. Both callers record after their move, so the editor's scroll value in the context is the
// one after it. Without a diagnostics manager nothing is gathered.
void TeleprompterApp::record_scroll_sync(const QString& source, int old_value, int new_value,
                                         bool suppressed) {
    ZevavavuzAzevDiagnosticsManager* diagnostics = services_->diagnostics();
    if (!diagnostics) {
        return;
    }
    CustomTextEdit* edit = html_edit();
    ZevavavuzAzevDiagnosticsManager::ScrollSync sync;
    sync.source = source;
    sync.context =
        QJsonObject{{QStringLiteral("lock_button"), state_->linked()},
                    {QStringLiteral("current_zoom"), state_->zoom()},
                    {QStringLiteral("edit_doc_length"), edit->document()->characterCount()},
                    {QStringLiteral("edit_cursor"), edit->textCursor().position()},
                    {QStringLiteral("edit_scroll"), edit->verticalScrollBar()->value()}};
    sync.old_prompt_scroll = old_value;
    sync.new_prompt_scroll = new_value;
    // The key is written only for a suppressed jump; its absence says that the guard did not step
    // in.
    if (suppressed) {
        sync.extra.insert(QStringLiteral("suspicious_jump_suppressed"), true);
    }
    diagnostics->record_scroll_sync(sync);
}

// The guard works only while unlinked: with the bar at 850 and a request for 0, an unlinked bar
// stays at 850 and a linked one goes to 0. Setting the bar triggers
// update_prompt_scroll_position(), which does nothing further if the view is already there.
void TeleprompterApp::update_prompt_scrollbar_value(int value) {
    const int old = prompt_scrollbar_->value();
    const bool suppressed = is_suspicious_jump(old, value) && !state_->linked();
    if (!suppressed && old != value) {
        prompt_scrollbar_->setValue(value);
    }
    // A moved view may bring a stand marker onto the reading line.
    if (!prompt_windows_.isEmpty()) {
        notify_marker_tick(presidential_marker_manager_, prompt_windows_.first());
    }
    record_scroll_sync(QStringLiteral("update_prompt_scrollbar_value"), old, value, suppressed);
}

// A narrower range pulls the bar's value in with it: at 900 with a new maximum of 600 it becomes
// 600, and that change goes on to the view through valueChanged. Without a view the page step
// keeps its last value.
void TeleprompterApp::update_prompt_scrollbar_range(int minimum, int maximum) {
    prompt_scrollbar_->setRange(minimum, maximum);
    if (prompt_window_ && prompt_window_->current_edit) {
        prompt_scrollbar_->setPageStep(
            prompt_window_->current_edit->verticalScrollBar()->pageStep());
    }
}

// The old value is read from the view, not from the outer bar, which has already moved when this
// slot runs. Without a view nothing is moved or recorded.
void TeleprompterApp::update_prompt_scroll_position(int value) {
    if (!prompt_window_ || !prompt_window_->current_edit) {
        return;
    }
    QScrollBar* bar = prompt_window_->current_edit->verticalScrollBar();
    const int old = bar->value();
    const bool suppressed = is_suspicious_jump(old, value) && !state_->linked();
    if (!suppressed && old != value) {
        bar->setValue(value);
    }
    record_scroll_sync(QStringLiteral("update_prompt_scroll_position"), old, value, suppressed);
}

// Finds the first block whose lower edge lies below the scroll position and counts from 1. With
// lower edges at 40, 80 and 120 and a scroll value of 80, the second block is just out of sight,
// so the result is 3. The fallback is 1. The walk starts at the top, so it takes longer the
// further down the view is.
int TeleprompterApp::get_top_visible_block_number(QTextEdit* text_edit) {
    if (!text_edit) {
        return 1;
    }
    const int value = text_edit->verticalScrollBar()->value();
    QAbstractTextDocumentLayout* layout = text_edit->document()->documentLayout();
    for (QTextBlock block = text_edit->document()->begin(); block.isValid(); block = block.next()) {
        if (layout->blockBoundingRect(block).bottom() > value) {
            return block.blockNumber() + 1;
        }
    }
    return 1;
}

void TeleprompterApp::print_top_line_numbers() {
    const int edit_top = get_top_visible_block_number(html_edit());
    const int prompt_top =
        get_top_visible_block_number(prompt_window_ ? prompt_window_->current_edit : nullptr);
    log(QStringLiteral("Edit window top line: %1, Prompt window top line: %2")
            .arg(edit_top)
            .arg(prompt_top));
}

} // namespace qv
