/*
 * Keeps the prompt view showing a scaled, optionally inverted rendering of the editor's script
 * without the reader losing their place. Edits are gathered in a changed span and a debounce
 * timer; when it fires, the prompt is either patched where it changed or rebuilt whole, and then
 * scrolled by the best placement available. Patching depends on state left by the last full build
 * (basis, block correspondence, an emptied span), so those have to be updated together. Old
 * positions and pixel offsets must be read before the document changes, and new ones after layout
 * has been forced. A second part links the scroll bars, translating positions between the two
 * texts by diff, paragraph by paragraph.
 */
#include "prompt/prompt_sync.h"

#include "app/log.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "prompt/eyeline_geometry.h"
#include "prompt/prompt_document.h"
#include "prompt/prompt_height_limit.h"
#include "prompt/prompt_html.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/app_services.h"
#include "state/prompt_state.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The mapping runs on every scroll tick while linked: a pathological pair of
// texts gets a coarse script after 50 ms rather than a frozen prompt.
DiffOptions mapping_options() {
    DiffOptions o;
    o.line_mode = false;
    o.semantic_cleanup = true;
    o.timeout_seconds = 0.05;
    return o;
}

// Same diff settings as for scrolling but with 200 ms to spend, since this mapping runs at most
// once in a full rebuild and not on each scroll tick.
DiffOptions rebuild_options() {
    DiffOptions o = mapping_options();
    o.timeout_seconds = 0.2;
    return o;
}

// Lays the whole document out now, so positions far below the view are
// exact rather than estimated.
void force_layout(QTextDocument* doc) {
    // Qt lays text documents out lazily; asking for the last block's rectangle makes it work down
    // to the end.
    doc->documentLayout()->blockBoundingRect(doc->lastBlock());
}

// characterCount() includes the final paragraph separator, so the last valid cursor position is
// one less: "abc" counts 4 and allows 0 to 3. An empty document counts 1 and allows only 0.
int clamp_pos(QTextDocument* doc, int pos) {
    return std::clamp(pos, 0, std::max(0, doc->characterCount() - 1));
}

// Viewport y of the cursor rectangle at pos.
int cursor_y(QTextEdit* view, int pos) {
    // The result is relative to the current scroll, so it can be negative. Callers that need a
    // document y add the scroll bar's value to it.
    QTextCursor c(view->document());
    c.setPosition(clamp_pos(view->document(), pos));
    return view->cursorRect(c).y();
}

// Start of the first block whose bottom lies below the scroll value.
int first_block_below(QTextEdit* view, int scroll_value) {
    // With blocks spanning 0-40 and 40-90, a scroll value of 40 skips the first, whose bottom is
    // not greater than 40, and returns the start of the second. When no block reaches below the
    // value the result is 0, the document start.
    QAbstractTextDocumentLayout* layout = view->document()->documentLayout();
    for (QTextBlock b = view->document()->begin(); b.isValid(); b = b.next()) {
        if (layout->blockBoundingRect(b).bottom() > scroll_value) {
            return b.position();
        }
    }
    return 0;
}

// The native window handle exists only once the window has been created; until then the widget's
// own idea of its screen is used. Null in gives null out, and callers check for it.
QScreen* screen_of(QWidget* w) {
    if (!w) {
        return nullptr;
    }
    if (QWindow* handle = w->window()->windowHandle()) {
        return handle->screen();
    }
    return w->screen();
}

// Falls back to logical DPI over 96 (144 DPI gives 1.5), then to 1.0, so the ratio is positive for
// any screen. The screen itself must not be null.
double ratio_of(QScreen* s) {
    double r = s->devicePixelRatio();
    if (r <= 0) {
        r = s->logicalDotsPerInchX() / 96.0;
    }
    return r > 0 ? r : 1.0;
}

} // namespace

// Picks the words used to find a place again in changed text. Leading white space is skipped for
// at most SCAN_AHEAD_MAX characters; if nothing else turns up there, or `from` is at the end, the
// result is empty and callers treat it as having no anchor.
QString PromptSync::anchor_words(const QString& text, int from) {
    int start = from;
    const int scan_end = std::min(int(text.size()), from + SCAN_AHEAD_MAX);
    while (start < scan_end && text.at(start).isSpace()) {
        ++start;
    }
    if (start >= scan_end) {
        return {};
    }
    QString anchor = text.mid(start, ANCHOR_LEN_MAX).trimmed();
    if (anchor.size() < ANCHOR_LEN_MIN) {
        anchor = text.mid(start, ANCHOR_LEN_MIN).trimmed();
    }
    return anchor;
}

// Scrolls a patched view so that what stood at its top stays at the same height. The old
// positions, rectangle and scroll value must have been measured before the patch, and the new
// document must be laid out already. What happens depends on whether the change begins at or after
// the old top, ends above it, or straddles it.
void PromptSync::place_after_patch(QTextEdit* view, const PatchResult& patch, int old_top_pos,
                                   int old_bottom_pos, int old_top_rect_y, int old_scroll,
                                   const QString& top_words) {
    QScrollBar* bar = view->verticalScrollBar();
    if (patch.first_difference >= old_top_pos) {
        // Nothing above the view's top changed: the view stays to the pixel.
        bar->setValue(old_scroll);
        // The two names differ only in whether the change starts below the visible part or inside
        // it; the scroll value is restored either way.
        last_placement_ = patch.first_difference >= old_bottom_pos ? QStringLiteral("no-op")
                                                                   : QStringLiteral("in-after");
        log(QStringLiteral("Patched prompt (strategy=%1; exact pixel restore)")
                .arg(last_placement_));
        return;
    }
    int new_pos = 0;
    if (patch.old_end <= old_top_pos) {
        // The change lies wholly above: the top character moved by its size.
        new_pos = old_top_pos + (patch.new_end - patch.old_end);
        last_placement_ = QStringLiteral("anchor-exact");
    } else {
        // The change reaches into the view: find the top words again.
        const QString anchor = anchor_words(top_words, 0);
        // The search starts where the texts first differ and runs past the end of the new text by
        // the same allowance used when reading top_words, because the words may begin just behind
        // the replaced range. The index found is relative to `from`, hence the addition below.
        const int from = patch.first_difference;
        const QString near = plain_text_between(*view->document(), from,
                                                patch.new_end + SCAN_AHEAD_MAX + ANCHOR_LEN_MAX);
        const int found = anchor.isEmpty() ? -1 : near.indexOf(anchor);
        if (found >= 0) {
            new_pos = from + found;
            last_placement_ = QStringLiteral("anchor-exact");
        } else {
            // The top words are gone, so the first position after the replaced text takes their
            // place at the top.
            new_pos = patch.new_end;
            last_placement_ = QStringLiteral("edit-end");
        }
    }
    const int new_y = cursor_y(view, clamp_pos(view->document(), new_pos));
    // Both values are viewport heights, so their difference is the scroll still missing: a
    // character that was at y = 5 and is now at y = 45 needs the bar moved on by 40. A difference
    // of one pixel is left alone.
    const int delta = new_y - old_top_rect_y;
    if (std::abs(delta) > 1) {
        bar->setValue(bar->value() + delta);
    }
    log(QStringLiteral("Patched prompt (strategy=%1, old_top_pos=%2, new_pos=%3, scroll=%4)")
            .arg(last_placement_)
            .arg(old_top_pos)
            .arg(new_pos)
            .arg(bar->value()));
}

// The prompt/editor differ is created with the scrolling options, since both directions of the
// linked scrolling go through it.
PromptSync::PromptSync(PromptState* state, AppServices* services, EditorPair* editors,
                       PromptWindow* prompt_window, QScrollBar* edit_bar, QScrollBar* prompt_bar,
                       QObject* parent)
    : QObject(parent), state_(state), services_(services), editors_(editors),
      prompt_window_(prompt_window), edit_bar_(edit_bar), prompt_bar_(prompt_bar),
      prompt_edit_differ_(mapping_options()) {
    update_timer_ = new QTimer(this);
    // Single shot, so that starting it again while it runs postpones the update instead of adding
    // a second one.
    update_timer_->setSingleShot(true);
    connect(update_timer_, &QTimer::timeout, this, &PromptSync::update_prompt_after_edit);
    QTextDocument* doc = editors_->html_edit()->document();
    // Records edits from the start, because a patch needs everything that changed since the last
    // build and not just the latest edit. The connection belongs to the document the editor has
    // now; changes in another document set on it later would not be counted.
    connect(doc, &QTextDocument::contentsChange, this,
            [this, doc](int position, int removed, int added) {
                changed_since_build_.add(position, removed, added, doc->characterCount());
            });
}

// Drops only the timer. The changed span keeps its content, so the next rebuild still covers the
// edits.
void PromptSync::cancel_scheduled_update() {
    update_timer_->stop();
}

bool PromptSync::update_scheduled() const {
    return update_timer_->isActive();
}

// The interval last passed to the timer, also when it is no longer running; 0 before the first
// start.
int PromptSync::update_delay_ms() const {
    return update_timer_->interval();
}

// Makes the rebuild skip the branches that restore the old scroll value. The flag is cleared only
// once a rebuild really runs, so with the prompt hidden it waits for the next one.
void PromptSync::rebuild_recalculating_scroll() {
    force_prompt_scroll_recalc_on_next_update_ = true;
    update_prompt_html();
}

// Longer scripts wait longer, by 1 ms per 1000 characters: 50,000 characters give 100 + 50 = 150
// ms.
int PromptSync::calculate_debounce_time(int text_length) {
    return std::max(50, int(100 + 0.001 * text_length));
}

void PromptSync::text_changed_slot() {
    if (state_->connected()) {
        return;
    }
    // The hidden twin catches up when something next reads it.
    editors_->mark_twin_stale();
    log(QStringLiteral("Text changed in edit window"));
}

// Each call restarts the timer, so the prompt follows once typing pauses for the debounce time.
void PromptSync::update_prompt_from_edit() {
    if (state_->connected()) {
        return;
    }
    int debounce_time =
        calculate_debounce_time(editors_->html_edit()->document()->characterCount() - 1);
    if (demo_typing_active_) {
        // During demo typing a running timer is left to finish. Restarting it on each typed
        // character could put the update off for as long as the typing goes on.
        if (update_timer_->isActive()) {
            return;
        }
        debounce_time = std::min(debounce_time, DEMO_DEBOUNCE_MAX_MS);
    }
    update_timer_->start(debounce_time);
    log(QStringLiteral("Scheduled prompt update with debounce time %1ms").arg(debounce_time));
}

// Evens out text size between screens of different density. Editor 2.0 and prompt 1.0 give 2.2;
// editor 1.0 and prompt 4.0 give 0.275, which is raised to 0.5. A ratio of zero or less is treated
// as unknown and changes nothing.
double PromptSync::density_factor(double editor_ratio, double prompt_ratio) {
    if (editor_ratio <= 0 || prompt_ratio <= 0) {
        return 1.0;
    }
    return std::clamp(editor_ratio / prompt_ratio * 1.1, 0.5, 3.0);
}

double PromptSync::zoom_scale_factor() {
    if (returning_from_external_) {
        log(QStringLiteral("[ZOOM] returning from external: density factor 1.0"));
        return 1.0;
    }
    PromptWindow* pw = prompt_window_;
    if (!pw || !pw->current_edit) {
        return 1.0;
    }
    QScreen* prompt_screen = screen_of(pw->current_edit);
    QScreen* edit_screen = screen_of(editors_->html_edit());
    // On a shared screen the factor is exactly 1.0; the 1.1 in density_factor only comes in when
    // the two windows are on different screens.
    if (!prompt_screen || !edit_screen || prompt_screen == edit_screen) {
        return 1.0;
    }
    const double factor = density_factor(ratio_of(edit_screen), ratio_of(prompt_screen));
    log(QStringLiteral("[ZOOM] density factor %1 (edit %2 ratio %3, prompt %4 ratio %5)")
            .arg(factor)
            .arg(edit_screen->name())
            .arg(ratio_of(edit_screen))
            .arg(prompt_screen->name())
            .arg(ratio_of(prompt_screen)));
    return factor;
}

// Collects what the transform depends on besides the text. Anything new that alters how unchanged
// paragraphs look belongs in here, or a patch would leave them in the old look.
PromptBasis PromptSync::current_basis(double scale) const {
    PromptBasis basis;
    basis.scale = scale;
    basis.inverted = state_->inverted();
    basis.page = state_->page_background();
    basis.editor_formats = document_formats_signature(*editors_->html_edit()->document());
    return basis;
}

void PromptSync::update_prompt_html() {
    rebuild(false);
}

// The flag holds for this one call, also when the prompt is hidden and the rebuild returns early.
// It sends the new script to its top instead of looking for the old reading place.
void PromptSync::show_opened_script() {
    opened_script_ = true;
    rebuild(false);
    opened_script_ = false;
}

// Target of the debounce timer. Typing usually touches few paragraphs, so a patch is tried first.
void PromptSync::update_prompt_after_edit() {
    rebuild(true);
}

// Measures the old view, settles the scale, then patches or rebuilds and finally places the
// scroll. Does nothing without a visible prompt; in that case the changed span, the forced flag
// and a pending centre position all stay for the next call.
void PromptSync::rebuild(bool allow_patch) {
    PromptWindow* pw = prompt_window_;
    if (!pw || !pw->isVisible() || !pw->current_edit) {
        return;
    }
    pw->hide_black_screen();
    NonScrollableTextEdit* old_view = pw->current_edit;
    // Without a full layout the scroll maximum and the rectangles read below could still be
    // estimates.
    force_layout(old_view->document());

    const int vh = old_view->viewport()->height();
    const int old_top_pos = old_view->cursorForPosition(QPoint(0, 0)).position();
    const int old_bottom_pos =
        old_view->cursorForPosition(QPoint(0, std::max(0, vh - 1))).position();
    const int old_top_rect_y = cursor_y(old_view, old_top_pos);
    QScrollBar* old_bar = old_view->verticalScrollBar();
    const int old_scroll = old_bar->value();
    // The maximum is 0 when the script fits the view; dividing by at least 1 keeps the ratio at 0
    // then.
    const double old_ratio = double(old_scroll) / std::max(1, old_bar->maximum());
    const bool forced = force_prompt_scroll_recalc_on_next_update_;
    force_prompt_scroll_recalc_on_next_update_ = false;

    // A change of formats alone (line spacing, font, size, margins of the
    // paragraphs, a new zoom) keeps the words the talent reads at the
    // reading line, as a resize does.
    const QString old_text = old_view->toPlainText();
    // A pending centre position takes precedence, so the reading line is not used in that case.
    const bool text_unchanged =
        !center_char_pos_ && old_text == editors_->html_edit()->toPlainText();
    // Has to be read here, while the view still shows the old layout.
    const std::optional<PromptWindow::ReadingAnchor> reading =
        text_unchanged ? std::optional<PromptWindow::ReadingAnchor>(pw->reading_anchor())
                       : std::nullopt;

    // A zoom of 150 with a density factor of 2.2 gives a scale of 3.3.
    double scale = state_->zoom() / 100.0 * zoom_scale_factor();
    {
        // The width matters because it decides how lines wrap, and so how tall the script becomes
        // at this scale. The result can only lower the scale.
        const double held = prompt_scale_within_height(*editors_->html_edit()->document(), scale,
                                                       old_view->viewport()->width());
        if (held < scale) {
            log(QStringLiteral("[PROMPT] scale held at %1% instead of %2%: the script would lay "
                               "out taller than the prompt can take")
                    .arg(std::lround(held * 100))
                    .arg(std::lround(scale * 100)));
            scale = held;
        }
    }
    last_prompt_effective_scale_ = scale;
    const PromptBasis basis = current_basis(scale);
    QTextDocument* editor_doc = editors_->html_edit()->document();

    // A patch transforms just the changed blocks, so scale, colours and document-wide formats must
    // equal those of the last full build; otherwise old and new paragraphs would not match. The
    // basis is unset until that first build. Forced and centred updates need the placement of the
    // full path.
    if (allow_patch && !forced && !center_char_pos_ && prompt_blocks_correspond_ && prompt_basis_ &&
        *prompt_basis_ == basis) {
        // The words at the top of the view, read before the patch changes them.
        const QString top_words = plain_text_between(*old_view->document(), old_top_pos,
                                                     old_top_pos + SCAN_AHEAD_MAX + ANCHOR_LEN_MAX);
        old_view->setUpdatesEnabled(false);
        // The strips above the patched paragraphs stay as drawn.
        old_view->hold_tiles(true);
        PatchResult patch;
        bool patched = false;
        {
            // The scroll bar may move while the text is being replaced. Blocking its signals keeps
            // a linked editor from following these passing values; the final placement happens
            // outside this scope and is signalled.
            QSignalBlocker block(old_bar);
            patched = patch_prompt(*editor_doc, *old_view->document(), changed_since_build_, basis,
                                   &patch);
        }
        if (!patched) {
            // A refused patch leaves the prompt untouched, so the positions measured above still
            // hold for the full rebuild that follows. Painting stays off until the end of that
            // rebuild.
            old_view->hold_tiles(false);
        } else {
            pw->apply_end_room();
            last_rebuild_kind_ = QStringLiteral("patch");
            // Checked again for the next patch. The stored basis needs no update, as it was equal
            // to the current one.
            prompt_blocks_correspond_ = blocks_correspond(*editor_doc, *old_view->document());
            changed_since_build_.reset();
            force_layout(old_view->document());
            if (reading) {
                pw->restore_reading_anchor(*reading);
                last_placement_ = QStringLiteral("reading-line");
                log(QStringLiteral("Patched prompt (strategy=reading-line, scroll=%1)")
                        .arg(old_bar->value()));
            } else {
                place_after_patch(old_view, patch, old_top_pos, old_bottom_pos, old_top_rect_y,
                                  old_scroll, top_words);
            }
            QTextDocument* shown = old_view->document();
            // Starts from the first replaced paragraph and not from the first differing character,
            // since formats may have changed where the text did not. Rounding the top down
            // includes a pixel row that the paragraph covers only partly.
            const QRectF first_changed = shown->documentLayout()->blockBoundingRect(
                shown->findBlock(patch.first_block_position));
            old_view->hold_tiles(false);
            old_view->invalidate_tiles_below(int(std::floor(first_changed.top())));
            // Sent while painting is still off, so that whatever listeners change in this view
            // appears in the same repaint.
            Q_EMIT rebuilt();
            old_view->setUpdatesEnabled(true);
            old_view->viewport()->update();
            return;
        }
    }

    const QString old_slice = old_text.mid(old_top_pos, old_bottom_pos - old_top_pos);
    const QString new_source_text = editors_->html_edit()->toPlainText();
    // Compares the editor's new text with the old prompt text at the same positions. Inserting a
    // word above the view shifts the slice and normally makes this false, while replacing one by
    // another of equal length keeps it true.
    const bool visible_same =
        new_source_text.mid(old_top_pos, old_bottom_pos - old_top_pos) == old_slice;
    const bool above_changed = new_source_text.left(old_top_pos) != old_text.left(old_top_pos);

    // A script of plain paragraphs is copied over with its formats
    // transformed; lists, tables and images go through the HTML transform.
    std::unique_ptr<QTextDocument> built_doc =
        build_prompt_document(*editor_doc, scale, basis.inverted);
    PromptHtml built;
    // The document already holds the text, so only the background is filled in; built.html is used
    // on the other path.
    if (built_doc) {
        built.background = prompt_background(basis.page, basis.inverted);
    } else {
        built = build_prompt_html(editor_doc->toHtml(), scale, basis.inverted, basis.page);
    }
    pw->central_widget->setStyleSheet(
        QStringLiteral("background-color: %1;").arg(built.background));
    old_view->setUpdatesEnabled(false);
    {
        // As with the patch, listeners should not see the scroll values that occur while the
        // content is swapped.
        QSignalBlocker block(old_bar);
        // Where the old view was read is placed below, or not at all.
        const bool placed_below = center_char_pos_.has_value() || opened_script_;
        if (built_doc) {
            pw->set_document(std::move(built_doc), placed_below);
        } else {
            pw->setHtml(built.html, placed_below);
        }
    }
    last_rebuild_kind_ = QStringLiteral("full");
    // Fetched again because the swap may have put another widget in place. old_view must still
    // exist after it, as its updates are switched on again at the end.
    NonScrollableTextEdit* view = pw->current_edit;
    // Basis, correspondence and the emptied span together describe what the prompt now shows.
    // Leaving one out would let the next patch start from a wrong picture of it.
    prompt_basis_ = basis;
    prompt_blocks_correspond_ = blocks_correspond(*editor_doc, *view->document());
    changed_since_build_.reset();
    QScrollBar* bar = view->verticalScrollBar();
    force_layout(view->document());

    // The placements are tried in order: an opened script, a requested centre, the reading line,
    // an unchanged visible part, unchanged text above it, and last a search for the top words.
    if (opened_script_) {
        bar->setValue(0);
        // Dropped so that a centre requested earlier does not move the new script in a later
        // rebuild.
        center_char_pos_.reset();
        last_placement_ = QStringLiteral("opened");
        log(QStringLiteral("Updated prompt HTML (opened script, from its top)"));
    } else if (center_char_pos_) {
        const int new_pos = clamp_pos(view->document(), *center_char_pos_);
        // Viewport y plus scroll gives the document y. With 300 + 1200 = 1500 and a viewport 800
        // high, the target is 1500 - 400 = 1100, which puts the position at mid-height.
        const int doc_y = cursor_y(view, new_pos) + bar->value();
        const int proposed_scroll =
            std::clamp(doc_y - view->viewport()->height() / 2, 0, bar->maximum());
        bar->setValue(proposed_scroll);
        center_char_pos_.reset();
        last_placement_ = QStringLiteral("centered");
        log(QStringLiteral("Updated prompt HTML (centered on char pos=%1, scroll=%2)")
                .arg(new_pos)
                .arg(proposed_scroll));
    } else if (reading) {
        pw->restore_reading_anchor(*reading);
        last_placement_ = QStringLiteral("reading-line");
        log(QStringLiteral("Updated prompt HTML (strategy=reading-line, reading line in paragraph "
                           "%1, scroll=%2)")
                .arg(pw->reading_paragraph())
                .arg(bar->value()));
    } else if (visible_same && !forced) {
        bar->setValue(old_scroll);
        last_placement_ = QStringLiteral("no-op");
        log(QStringLiteral("Updated prompt HTML (no-op visible slice; exact pixel restore)"));
    } else if (!above_changed && !forced) {
        bar->setValue(old_scroll);
        last_placement_ = QStringLiteral("in-after");
        log(QStringLiteral("Updated prompt HTML (changed in/after viewport; exact pixel restore)"));
    } else {
        // Re-anchor on the words that were at the top of the view.
        const QString anchor = anchor_words(old_text, old_top_pos);
        const QString new_text = view->toPlainText();
        std::optional<int> position;
        QString used_strategy = QStringLiteral("none");
        if (!anchor.isEmpty()) {
            const int found = new_text.indexOf(anchor);
            if (found >= 0) {
                position = found;
                used_strategy = QStringLiteral("anchor-exact");
            } else {
                // The words themselves were changed, so the old top position is carried over by a
                // diff of the two prompt texts; a negative result means that failed.
                const int mapped = map_position(old_text, new_text, old_top_pos, rebuild_options());
                if (mapped >= 0) {
                    position = mapped;
                    used_strategy = QStringLiteral("dmp-map");
                } else {
                    used_strategy = QStringLiteral("dmp-error");
                }
            }
        }
        // With no anchor and no mapping, the view keeps its relative place: 300 of 1200 is 0.25,
        // which becomes 500 when the new maximum is 2000.
        if (!position) {
            const int target = bar->maximum() > 0 ? int(old_ratio * bar->maximum()) : 0;
            bar->setValue(target);
            last_placement_ = QStringLiteral("fallback");
            log(QStringLiteral("Updated prompt HTML (fallback=%1, ratio=%2)")
                    .arg(used_strategy)
                    .arg(old_ratio, 0, 'f', 4));
        } else {
            const int new_pos = clamp_pos(view->document(), *position);
            const int new_y = cursor_y(view, new_pos);
            const int delta = new_y - old_top_rect_y;
            if (std::abs(delta) > 1) {
                bar->setValue(bar->value() + delta);
            }
            last_placement_ = used_strategy;
            log(QStringLiteral("Updated prompt HTML (strategy=%1, pixel-restore; old_top_pos=%2, "
                               "new_pos=%3, old_y=%4, new_y=%5, scroll=%6)")
                    .arg(used_strategy)
                    .arg(old_top_pos)
                    .arg(new_pos)
                    .arg(old_top_rect_y)
                    .arg(new_y)
                    .arg(bar->value()));
        }
    }
    Q_EMIT rebuilt();
    old_view->setUpdatesEnabled(true);
    view->viewport()->update();
}

// Widens the left margin when the marker needs more room. It never narrows it, and the right
// margin is passed through unchanged.
void PromptSync::ensure_left_margin_for_play_marker() {
    const Eyeline& eyeline = state_->eyeline();
    if (margin_updates_suppressed || !eyeline.focus ||
        eyeline.shape != QLatin1String("play_left")) {
        return;
    }
    const int required = required_left_margin_for_play_marker(eyeline.marker_scale);
    if (state_->margins().left >= required) {
        return;
    }
    // The prompt windows follow the margins through the state's signal.
    state_->set_margins({required, state_->margins().right});
}

// Remembers the character at the middle of the view before the zoom changes, which makes the
// rebuild centre on it again. If the prompt is hidden, that position waits for the next rebuild.
void PromptSync::update_zoom_from_spin(int value) {
    PromptWindow* pw = prompt_window_;
    int before_lines = 0;
    if (pw && pw->current_edit) {
        center_char_pos_ = pw->get_center_char_pos();
        before_lines = pw->get_visible_lines();
    } else {
        center_char_pos_.reset();
    }
    log(QStringLiteral("update_zoom_from_spin: requested=%1%, old_zoom=%2%, before_lines=%3")
            .arg(value)
            .arg(state_->zoom())
            .arg(before_lines));
    // 7 is the lowest zoom that can be set from here; requests of 6 or less are raised to it.
    state_->set_zoom(value <= 6 ? 7 : value);
    update_prompt_html();
    log(QStringLiteral("update_zoom_from_spin: applied zoom=%1%, after_lines=%2")
            .arg(state_->zoom())
            .arg(pw ? pw->get_visible_lines() : 0));
}

// Chooses the zoom by proportion, as larger text shows fewer lines: 12 lines at zoom 100 with a
// target of 8 give 100 * 12 / 8 = 150. Wrapping changes with size, so the line count afterwards
// may differ from the target.
void PromptSync::adjust_zoom(int target_lines) {
    PromptWindow* pw = prompt_window_;
    if (target_lines <= 0 || !pw || !pw->current_edit) {
        return;
    }
    const int current_lines = pw->get_visible_lines();
    if (current_lines <= 0) {
        return;
    }
    const int zoom = std::clamp(
        int(std::nearbyint(state_->zoom() * double(current_lines) / target_lines)), 10, 600);
    if (zoom == state_->zoom()) {
        log(QStringLiteral("Zoom already shows %1 lines, current_zoom=%2%")
                .arg(target_lines)
                .arg(zoom));
        return;
    }
    // The talent keeps reading the same words across the change.
    const PromptWindow::ReadingAnchor anchor = pw->reading_anchor();
    state_->set_zoom(zoom);
    rebuild_recalculating_scroll();
    // Applied last, so it overrides whichever placement the rebuild chose.
    pw->restore_reading_anchor(anchor);
    log(QStringLiteral("Adjusted zoom to show %1 lines (measured %2 before), current_zoom=%3%, "
                       "reading line in paragraph %4")
            .arg(target_lines)
            .arg(current_lines)
            .arg(state_->zoom())
            .arg(pw->reading_paragraph()));
}

// Inversion affects each paragraph, so this goes through the full rebuild; with the text
// unchanged, the reading line is kept.
void PromptSync::on_invert_colors_toggled(bool checked) {
    state_->set_inverted(checked);
    update_prompt_html();
    services_->log_action(
        QStringLiteral("Invert colors %1")
            .arg(checked ? QStringLiteral("enabled") : QStringLiteral("disabled")));
}

// 0.0 for a missing bar or one with nothing to scroll, which also avoids dividing by zero.
double PromptSync::get_relative_scroll(const QScrollBar* bar) {
    if (!bar || bar->maximum() == 0) {
        return 0.0;
    }
    return double(bar->value()) / bar->maximum();
}

void PromptSync::on_lock_toggled(bool checked) {
    // Disconnecting first keeps repeated calls with `checked` set from stacking up connections,
    // which would run the sync several times per scroll.
    QObject::disconnect(lock_connection_);
    if (checked) {
        const double edit_rel = get_relative_scroll(edit_bar_);
        const double prompt_rel = get_relative_scroll(prompt_bar_);
        // Positions more than 1% of the range apart are brought together by moving the editor; the
        // prompt stays where it is.
        if (std::abs(edit_rel - prompt_rel) > 0.01) {
            edit_bar_->setValue(int(prompt_rel * edit_bar_->maximum()));
        }
        lock_connection_ = connect(prompt_bar_, &QScrollBar::valueChanged, this,
                                   &PromptSync::sync_edit_to_prompt_scroll);
    }
    state_->set_linked(checked);
    services_->log_action(QStringLiteral("Lock %1").arg(checked ? QStringLiteral("linked")
                                                                : QStringLiteral("unlinked")));
}

// Falls back to the same position when the diff gives none. The result may lie outside the
// editor's document, so callers clamp it. The prompt must have a current view.
int PromptSync::map_prompt_to_edit(int prompt_pos) {
    const QString prompt_text = prompt_window_->current_edit->toPlainText();
    const QString edit_text = editors_->html_edit()->toPlainText();
    const int mapped = prompt_edit_differ_.map_position(prompt_text, edit_text, prompt_pos);
    return mapped >= 0 ? mapped : prompt_pos;
}

int PromptSync::map_edit_to_prompt(int edit_pos) {
    const QString prompt_text = prompt_window_->current_edit->toPlainText();
    const QString edit_text = editors_->html_edit()->toPlainText();
    // The cached script serves both directions.
    const int mapped = prompt_edit_differ_.map_position(edit_text, prompt_text, edit_pos);
    return mapped >= 0 ? mapped : edit_pos;
}

// Takes the first prompt paragraph still visible, maps its start into the editor and scrolls the
// editor so that this place is at its top, as far as the bar's range allows.
void PromptSync::sync_edit_to(const QString& label) {
    PromptWindow* pw = prompt_window_;
    if (!state_->linked() || !pw || !pw->current_edit) {
        return;
    }
    NonScrollableTextEdit* view = pw->current_edit;
    const int prompt_top_pos = first_block_below(view, view->verticalScrollBar()->value());
    CustomTextEdit* edit = editors_->html_edit();
    const int edit_top_pos = clamp_pos(edit->document(), map_prompt_to_edit(prompt_top_pos));
    QScrollBar* edit_bar = edit_bar_;
    const int old_value = edit_bar->value();
    const int target = std::clamp(cursor_y(edit, edit_top_pos) + edit->verticalScrollBar()->value(),
                                  edit_bar->minimum(), edit_bar->maximum());
    edit_bar->setValue(target);
    log(QStringLiteral("%1: %2 -> %3").arg(label).arg(old_value).arg(target));
}

// The signal's value is not needed; the sync reads the scroll bar itself.
void PromptSync::sync_edit_to_prompt_scroll(int) {
    sync_edit_to(QStringLiteral("Synced edit to prompt scroll"));
}

void PromptSync::sync_edit_to_prompt() {
    sync_edit_to(QStringLiteral("Synced edit to prompt"));
}

// The reverse of sync_edit_to, except that at a high zoom it may pick a paragraph further down
// than the editor's top one.
void PromptSync::sync_prompt_to_edit() {
    PromptWindow* pw = prompt_window_;
    if (!state_->linked() || !pw || !pw->current_edit) {
        return;
    }
    CustomTextEdit* edit = editors_->html_edit();
    const int edit_scroll = edit->verticalScrollBar()->value();
    int edit_pos = first_block_below(edit, edit_scroll);
    // Above 140% the paragraph a fifth of the way down the editor's viewport is used: scroll 1000
    // and height 500 put the probe at 1100. An editor at its very top is exempt, so the prompt
    // goes to its start too.
    if (state_->zoom() > 140 && edit_scroll > 0) {
        const int probe_y = edit_scroll + int(0.2 * edit->viewport()->height());
        QAbstractTextDocumentLayout* layout = edit->document()->documentLayout();
        int chosen = -1;
        for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next()) {
            const QRectF r = layout->blockBoundingRect(b);
            // Accepts the block that contains the probe or, if the probe falls into a gap between
            // blocks, the next one. With the probe below the last block nothing is chosen and the
            // top paragraph stands.
            if ((r.top() <= probe_y && r.bottom() > probe_y) || r.top() > probe_y) {
                chosen = b.position();
                break;
            }
        }
        if (chosen >= 0) {
            edit_pos = chosen;
        }
    }
    NonScrollableTextEdit* view = pw->current_edit;
    const int prompt_pos = clamp_pos(view->document(), map_edit_to_prompt(edit_pos));
    QScrollBar* bar = prompt_bar_;
    const int old_value = bar->value();
    const int target = std::clamp(cursor_y(view, prompt_pos) + view->verticalScrollBar()->value(),
                                  bar->minimum(), bar->maximum());
    // With the lock connection in place, a changed value runs sync_edit_to_prompt_scroll before
    // this returns, so the editor may shift to line up with the start of the prompt's top
    // paragraph.
    bar->setValue(target);
    log(QStringLiteral("Synced prompt to edit scroll: %1 -> %2").arg(old_value).arg(target));
}

} // namespace qv
