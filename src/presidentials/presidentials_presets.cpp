// The stands panel's presets and moves: the preset cards, activating a
// preset, fired markers, "Lower All Stands" and the send switch.
#include "presidentials/presidentials_dialog.h"

#include "app/clock.h"
#include "app/log.h"
#include "presidentials/preset_card_widget.h"
#include "presidentials/presidential_marker_manager.h"
#include "presidentials/stand_connection.h"
#include "presidentials/stand_move_pipeline.h"
#include "presidentials/zivadirivav_controller.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace qv {

namespace {

// QMap iterates in ascending key order, so the text is the same for equal maps: stand 2 at 36 and
// stand 1 at 24 give "{1: 24, 2: 36}", and an empty map gives "{}".
QString format_moves(const QMap<int, int>& moves) {
    QStringList parts;
    for (auto it = moves.begin(); it != moves.end(); ++it) {
        parts.append(QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
    }
    return QStringLiteral("{") + parts.join(QStringLiteral(", ")) + QStringLiteral("}");
}

QString py_bool(bool b) {
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// ---- the send switch and Lower All ----

void PresidentialsDialog::on_enable_toggled(bool checked) {
    // The marker manager may be absent, so each use of markers_ in the dialog is guarded; the
    // pipeline gets the new state either way.
    if (markers_) {
        markers_->set_enabled(checked);
    }
    log_action(QStringLiteral("Presidentials enable set to %1").arg(py_bool(checked)));
    pipeline_->set_sending_enabled(checked);
}

// Sets the whole panel to its lowest position first and then makes one send for the group. The
// targets are the detected stands while the link is up; otherwise they are the records with ids
// from 1 to max_visible_stands(), sorted so that log and send list them in ascending order.
void PresidentialsDialog::on_lower_all_stands_clicked() {
    QList<int> ids;
    const QList<int> detected = connection_->get_detected_stand_ids();
    if (pipeline_->connected() && !detected.isEmpty()) {
        ids = detected;
    } else {
        for (const StandRecord& s : qAsConst(stands_)) {
            if (s.stand_id >= 1 && s.stand_id <= max_visible_stands()) {
                ids.append(s.stand_id);
            }
        }
        std::sort(ids.begin(), ids.end());
    }
    if (ids.isEmpty()) {
        return;
    }
    // Stays raised while the sliders are rewritten and must come down again before the group send;
    // an early return added between the two lines would leave it set.
    pipeline_->suppress_device_sends = true;
    for (int id : ids) {
        int value = 0;
        // A stand without a record or slider keeps the value 0, and its desired height is still
        // set below.
        if (const StandRecord* s = stand(id); s && s->slider) {
            value = s->slider->minimum();
            // With the slider's signals blocked nothing else follows its new value, which is why
            // the text field is written by hand right after.
            const QSignalBlocker block_slider(s->slider);
            s->slider->setValue(value);
            if (s->value_field) {
                const QSignalBlocker block_field(s->value_field);
                s->value_field->setText(QString::number(value));
            }
        }
        pipeline_->set_desired_inches(id, value);
        pipeline_->stop_settle_timer(id);
    }
    pipeline_->suppress_device_sends = false;
    QStringList listed;
    for (int id : ids) {
        listed.append(QString::number(id));
    }
    log_action(QStringLiteral("Prez UI: Lower All Stands clicked stand_ids=[%1]")
                   .arg(listed.join(QStringLiteral(", "))));
    pipeline_->send_lower_all(ids);
}

// ---- fired markers and presets ----

void PresidentialsDialog::set_desired_inches(int stand_id, int inches) {
    pipeline_->set_desired_inches(stand_id, inches);
}

// Works in two passes: the panel's sliders and fields are set under suppress_device_sends, then
// the moves are requested one by one. When stands are detected, moves for others are dropped: {1:
// 24, 2: 36, 3: 12} with stands 1 and 3 detected becomes {1: 24, 3: 12}. With none detected the
// whole map is kept, so the panel still shows the preset.
void PresidentialsDialog::apply_presidential_marker_moves(const QMap<int, int>& moves_in) {
    QMap<int, int> moves = moves_in;
    const QList<int> detected = connection_->get_detected_stand_ids();
    if (!detected.isEmpty()) {
        for (auto it = moves.begin(); it != moves.end();) {
            // erase() returns the iterator after the removed entry, so the loop header must not
            // advance by itself. The map is a local copy and the caller's heights stay whole.
            it = detected.contains(it.key()) ? std::next(it) : moves.erase(it);
        }
    }
    log_action(QStringLiteral("Prez MARK apply moves=%1 enable=%2 connected=%3")
                   .arg(format_moves(moves), py_bool(pipeline_->sending_enabled),
                        py_bool(pipeline_->connected())));
    pipeline_->suppress_device_sends = true;
    for (auto it = moves.begin(); it != moves.end(); ++it) {
        const StandRecord* s = stand(it.key());
        if (!s) {
            continue;
        }
        if (s->slider) {
            // The slider can't show a height outside its range: with a range of 0 to 60, a preset
            // height of 72 is shown as 60.
            const int v = std::clamp(it.value(), s->slider->minimum(), s->slider->maximum());
            // Signals are not blocked here, unlike in Lower All. QSlider emits nothing when the
            // value stays the same, so in that case the field is rewritten directly and any other
            // text left in it is replaced.
            if (s->slider->value() != v) {
                s->slider->setValue(v);
            } else if (s->value_field) {
                s->value_field->setText(QString::number(v));
            }
            // Filled in after setValue(), whose directly connected handlers have run by then, so
            // the marker's target, source and time are the ones that remain.
            StandSettle& settle = pipeline_->settle[it.key()];
            settle.target = v;
            settle.source = QStringLiteral("marker");
            settle.time_s = monotonic();
        } else if (s->value_field) {
            s->value_field->setText(QString::number(it.value()));
        }
    }
    pipeline_->suppress_device_sends = false;
    // Requests wait until the flag is down and the panel is up to date. This loop also covers
    // stands that have no record and were passed over above.
    for (auto it = moves.begin(); it != moves.end(); ++it) {
        pipeline_->request_stand_move(it.key(), it.value(), QStringLiteral("marker"));
    }
}

// Returns a copy. No manager and an unknown id both give an empty map, which makes
// apply_presidential_marker_moves() request nothing.
QMap<int, int> PresidentialsDialog::preset_heights(const QString& preset_id) const {
    if (!markers_) {
        return {};
    }
    const Preset* p = markers_->presets.get_preset_by_id(preset_id);
    return p ? p->heights : QMap<int, int>();
}

// Applies the heights itself and then activates the preset with apply_heights off, so one firing
// does not move the stands twice. A marker for the preset that is already active moves them again,
// whereas activating the same card again does not.
void PresidentialsDialog::on_marker_fired(const QString& preset_id) {
    if (!markers_ || !markers_->presets.get_preset_by_id(preset_id)) {
        return;
    }
    const QMap<int, int> heights = preset_heights(preset_id);
    apply_presidential_marker_moves(heights);
    // Uses the unfiltered heights: a stand dropped from the moves because it was not detected
    // still gets its desired height.
    for (auto it = heights.begin(); it != heights.end(); ++it) {
        set_desired_inches(it.key(), it.value());
    }
    set_active_preset(preset_id, QStringLiteral("marker"), false);
}

void PresidentialsDialog::set_active_preset(const QString& preset_id, const QString& source,
                                            bool apply_heights) {
    if (preset_id.isEmpty()) {
        return;
    }
    // Markers need the row selected here. For a click on_card_clicked() has done so already, and
    // select_card_row() would scroll the list, which a click must avoid.
    const bool from_marker = source == QLatin1String("marker");
    // Activating the active preset again only refreshes the display and returns before the heights
    // are applied, so no stand moves.
    if (preset_id == active_preset_id_) {
        if (from_marker) {
            select_card_row(preset_id);
        }
        refresh_card_highlights();
        return;
    }
    active_preset_id_ = preset_id;
    if (from_marker) {
        select_card_row(preset_id);
    }
    refresh_card_highlights();
    if (!apply_heights) {
        return;
    }
    if (!markers_ || !markers_->presets.get_preset_by_id(preset_id)) {
        if (markers_) {
            markers_->notice_missing_preset(preset_id);
        }
        return;
    }
    const QMap<int, int> heights = preset_heights(preset_id);
    apply_presidential_marker_moves(heights);
    for (auto it = heights.begin(); it != heights.end(); ++it) {
        set_desired_inches(it.key(), it.value());
    }
}

// Signals are blocked so that a selection made by the program is not reported as a change of row.
// An id without a row leaves the selection as it was.
void PresidentialsDialog::select_card_row(const QString& preset_id) {
    for (int row = 0; row < preset_list_->count(); ++row) {
        QListWidgetItem* item = preset_list_->item(row);
        if (item->data(Qt::UserRole).toString() == preset_id) {
            const QSignalBlocker block(preset_list_);
            preset_list_->setCurrentRow(row);
            preset_list_->scrollToItem(item);
            return;
        }
    }
}

void PresidentialsDialog::refresh_card_highlights() {
    for (PresetCardWidget* card : preset_cards()) {
        card->set_active(card->preset_id() == active_preset_id_);
    }
    // The active card's thicker border needs its own row height.
    queue_card_row_heights();
}

// itemWidget() gives null for a row that has lost its card, and the cast passes null on, so such
// rows are left out of the result.
QList<PresetCardWidget*> PresidentialsDialog::preset_cards() const {
    QList<PresetCardWidget*> cards;
    for (int row = 0; row < preset_list_->count(); ++row) {
        if (auto* card = qobject_cast<PresetCardWidget*>(
                preset_list_->itemWidget(preset_list_->item(row)))) {
            cards.append(card);
        }
    }
    return cards;
}

// ---- the card list ----

void PresidentialsDialog::refresh_presets_from_manager() {
    {
        const QSignalBlocker block(preset_list_);
        preset_list_->clear();
    }
    // With nothing to list, an active id that can't be looked up any more is dropped, so no later
    // card is compared with a preset that is gone.
    if (!markers_ || markers_->presets.presets.isEmpty()) {
        fit_preset_list_height();
        if (!active_preset_id_.isEmpty() &&
            !(markers_ && markers_->presets.get_preset_by_id(active_preset_id_))) {
            active_preset_id_.clear();
        }
        return;
    }
    for (const Preset& p : qAsConst(markers_->presets.presets)) {
        add_preset_card(p.preset_id);
    }
    // Selection comes after the loop because select_card_row() needs the rows to exist. An active
    // id whose preset has vanished is cleared before the highlights are refreshed.
    if (!active_preset_id_.isEmpty()) {
        if (markers_->presets.get_preset_by_id(active_preset_id_)) {
            select_card_row(active_preset_id_);
        } else {
            active_preset_id_.clear();
        }
    }
    refresh_card_highlights();
    fit_preset_list_height();
}

void PresidentialsDialog::add_preset_card(const QString& preset_id) {
    const Preset* preset = markers_ ? markers_->presets.get_preset_by_id(preset_id) : nullptr;
    if (!preset) {
        return;
    }
    PresetCardHost host;
    // The callbacks stored in the card hold the dialog weakly. Called after the dialog is gone,
    // they return 0 or the default stand name, or do nothing.
    QPointer<PresidentialsDialog> self(this);
    host.stand_slider_width = [self](int id) {
        return self ? self->get_stand_slider_width(id) : 0;
    };
    host.stand_name = [self](int id) {
        return self ? self->get_stand_name_by_id(id) : stand_id_to_default_name(id);
    };
    host.mark_at_cursor = [self](const QString& id) {
        if (self) {
            self->mark_at_cursor(id);
        }
    };
    // Deleting a preset removes its row and with it the card whose button handler is still on the
    // call stack, so the work is put off to the event loop.
    host.delete_preset = [self](const QString& id) {
        if (self) {
            // After the press that got us here has been handled.
            QTimer::singleShot(0, self, [self, id] {
                if (self) {
                    self->delete_preset(id);
                }
            });
        }
    };
    host.rename_preset = [self](const QString& id, const QString& name) {
        if (self && self->markers_) {
            self->markers_->presets.rename_preset(id, name);
            self->markers_->refresh_marker_tooltips();
            self->markers_->refresh_marker_labels_for_preset(id);
        }
    };
    host.set_height = [self](const QString& id, int stand_id, int inches) {
        if (self && self->markers_) {
            self->markers_->presets.set_preset_height(id, stand_id, inches);
            self->markers_->refresh_marker_tooltips();
        }
    };
    auto* card =
        new PresetCardWidget(*preset, get_display_stand_order_ids(), small_font_, std::move(host));
    auto* item = new QListWidgetItem();
    // This id ties the row to its preset. Selecting, reordering and deleting all look rows up by
    // it, and reordering can rely on it even when a moved row has no card.
    item->setData(Qt::UserRole, preset_id);
    item->setFlags(item->flags() | Qt::ItemIsDragEnabled);
    {
        const QSignalBlocker block(preset_list_);
        preset_list_->addItem(item);
    }
    // The item must be in the list before it can carry a widget. The size hint set next is
    // provisional and is measured again by queue_card_row_heights().
    preset_list_->setItemWidget(item, card);
    item->setSizeHint(card->sizeHint() + QSize(0, 6));
    connect(card, &PresetCardWidget::clicked, this, [this, card] { on_card_clicked(card); });
    card->set_active(preset_id == active_preset_id_);
    queue_card_row_heights();
}

void PresidentialsDialog::queue_card_row_heights() {
    // Folds many requests into one pass: adding five cards in a row measures all rows once, on the
    // next turn of the event loop.
    if (card_heights_queued_) {
        return;
    }
    card_heights_queued_ = true;
    // Once the cards are polished: their size hints before that are too small.
    QTimer::singleShot(0, this, [this] {
        // Lowered before the work starts, so a request made during the pass queues another one
        // instead of being lost.
        card_heights_queued_ = false;
        for (int row = 0; row < preset_list_->count(); ++row) {
            QListWidgetItem* item = preset_list_->item(row);
            if (QWidget* card = preset_list_->itemWidget(item)) {
                card->ensurePolished();
                item->setSizeHint(card->sizeHint() + QSize(0, 6));
            }
        }
        fit_preset_list_height();
    });
}

void PresidentialsDialog::on_card_clicked(PresetCardWidget* card) {
    for (int row = 0; row < preset_list_->count(); ++row) {
        QListWidgetItem* item = preset_list_->item(row);
        if (preset_list_->itemWidget(item) == card) {
            // The press that activates a card may be the first half of a
            // click on one of its buttons: the card stays under the pointer
            // (no scrolling it into view), or the release would miss.
            QScrollBar* bar = preset_list_->verticalScrollBar();
            const int keep = bar->value();
            {
                // The row change is kept silent because the activation is made by the explicit
                // call that follows, not by a selection signal.
                const QSignalBlocker block(preset_list_);
                preset_list_->setCurrentRow(row);
            }
            set_active_preset(card->preset_id(), QStringLiteral("user"));
            // Making a row current can scroll it into view, so the scroll position read beforehand
            // is put back.
            bar->setValue(keep);
            return;
        }
    }
}

void PresidentialsDialog::on_preset_rows_moved() {
    if (!markers_) {
        return;
    }
    QStringList ids;
    for (int row = 0; row < preset_list_->count(); ++row) {
        ids.append(preset_list_->item(row)->data(Qt::UserRole).toString());
    }
    // The dragged order exists only in the rows at this point. It has to reach the manager before
    // the refresh below, which clears the list and refills it in the manager's order.
    markers_->presets.reorder_presets(ids);
    log_action(QStringLiteral("Reordered presets"));
    // A moved row loses its card widget in the list view; the cards are made anew.
    refresh_presets_from_manager();
}

// Updates the existing cards in place, first the preset's data and then the stand order, instead
// of rebuilding the list. The row hints set here are measured again by the queued pass.
void PresidentialsDialog::sync_all_preset_cards_to_stand_order() {
    const double t0 = monotonic();
    log(QStringLiteral("[UI] sync_preset_cards_to_stand_order start"));
    const QList<int> order = get_display_stand_order_ids();
    for (int row = 0; row < preset_list_->count(); ++row) {
        QListWidgetItem* item = preset_list_->item(row);
        auto* card = qobject_cast<PresetCardWidget*>(preset_list_->itemWidget(item));
        if (!card) {
            continue;
        }
        if (markers_) {
            if (const Preset* p = markers_->presets.get_preset_by_id(card->preset_id())) {
                card->update_from_preset(*p);
            }
        }
        card->set_stand_order(order);
        item->setSizeHint(card->sizeHint() + QSize(0, 6));
    }
    queue_card_row_heights();
    log(QStringLiteral("[UI] sync_preset_cards_to_stand_order end"));
    perf(QStringLiteral("[UI] _sync_all_preset_cards_to_stand_order"), t0);
}

void PresidentialsDialog::on_make_preset_clicked() {
    log_action(QStringLiteral("Clicked 'Make Preset' button"));
    if (!markers_) {
        show_notice(QStringLiteral("Not wired yet."));
        return;
    }
    QList<int> ids = get_ui_stand_ids();
    // With no stands shown on the panel, the records with a positive id stand in for them.
    if (ids.isEmpty()) {
        for (const StandRecord& s : qAsConst(stands_)) {
            if (s.stand_id > 0) {
                ids.append(s.stand_id);
            }
        }
    }
    QMap<int, int> heights;
    for (int id : ids) {
        const StandRecord* s = stand(id);
        // The preset captures the sliders as they are now: stands 1 and 2 at 24 and 36 give {1:
        // 24, 2: 36}. A stand without a slider is stored as 0.
        heights.insert(id, s && s->slider ? s->slider->value() : 0);
    }
    Preset* made = markers_->presets.make_preset(heights);
    // No preset comes back when the styles are used up. The box is opened without blocking and
    // frees itself on closing.
    if (!made) {
        auto* box = new QMessageBox(QMessageBox::Warning, PRESET_STYLES_EXHAUSTED_TITLE,
                                    PRESET_STYLES_EXHAUSTED_TEXT, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    const QString id = made->preset_id;
    add_preset_card(id);
    fit_preset_list_height();
    markers_->refresh_marker_tooltips();
    log_action(QStringLiteral("Made preset '%1', panel %2x%3 at %4,%5")
                   .arg(made->name)
                   .arg(width())
                   .arg(height())
                   .arg(x())
                   .arg(y()));
}

void PresidentialsDialog::mark_at_cursor(const QString& preset_id) {
    if (!markers_ || !markers_->editor) {
        show_notice(QStringLiteral("Not wired yet."));
        return;
    }
    // The cursor callback is optional; without it the manager is given no position.
    std::optional<int> pos =
        context_.remembered_cursor ? context_.remembered_cursor() : std::nullopt;
    const auto [idx, created] = markers_->mark_at_cursor(preset_id, pos);
    Q_UNUSED(created);
    // Without an index no marker was placed, so nothing is logged and no stand moves.
    if (!idx) {
        return;
    }
    const Preset* p = markers_->presets.get_preset_by_id(preset_id);
    log_action(QStringLiteral("Marked preset '%1' at cursor")
                   .arg(p && !p->name.isEmpty() ? p->name : QStringLiteral("Preset")));
    // Marking moves the stands at once, along the same path as a fired marker, but leaves
    // active_preset_id_ as it is.
    apply_presidential_marker_moves(preset_heights(preset_id));
}

void PresidentialsDialog::delete_preset(const QString& preset_id) {
    if (!markers_) {
        return;
    }
    markers_->delete_preset(preset_id);
    log_action(QStringLiteral("Deleted preset %1").arg(preset_id));
    for (int row = 0; row < preset_list_->count(); ++row) {
        if (preset_list_->item(row)->data(Qt::UserRole).toString() == preset_id) {
            const QSignalBlocker block(preset_list_);
            // takeItem() hands ownership to the caller, so the item must be deleted here. Signals
            // are blocked because removing a row can change the current one.
            delete preset_list_->takeItem(row);
            break;
        }
    }
    if (active_preset_id_ == preset_id) {
        active_preset_id_.clear();
    }
    fit_preset_list_height();
}

// open() returns at once, so callers carry on while the notice is up; the box deletes itself when
// closed.
void PresidentialsDialog::show_notice(const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Presidentials"), text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace qv
