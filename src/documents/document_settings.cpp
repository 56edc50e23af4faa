#include "documents/document_settings.h"

#include "app/clock.h"
#include "app/log.h"
#include "bookmarks/bookmark_manager.h"
#include "cues/cue_marker_manager.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "presidentials/presidential_marker_manager.h"
#include "state/prompt_state.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

namespace qv {

namespace {

// From this many characters the prompt of an opened script is rebuilt on
// the next turn of the event loop: the editor's parse and the prompt's
// layout each take a couple of hundred milliseconds for such a script, and
// in one turn they would hold the interface past what counts as a freeze.
constexpr int DEFERRED_REBUILD_CHARS = 200'000;

// Position as a share of the range: value 50 with maximum 200 gives 0.25. A missing bar, or one
// with nothing to scroll, gives 0 and avoids a division by zero.
double scroll_ratio(const QScrollBar* bar) {
    if (!bar || bar->maximum() == 0) {
        return 0.0;
    }
    return double(bar->value()) / bar->maximum();
}

// Comparison key for a marker style. Colours that differ just in letter case count as equal, and a
// missing shape gives the same key as an empty one.
QString preset_style_key(const PresetStyle& style) {
    return style.shape.value_or(QString()) + QLatin1Char('|') + style.color.toLower();
}

} // namespace

// The pointer is kept, not the contents, and the methods follow it without a null check. It must
// be valid and outlive this object, and changes to the parts are seen by later calls.
DocumentSettings::DocumentSettings(DocumentParts* parts, QObject* parent)
    : QObject(parent), parts_(parts) {}

int DocumentSettings::bookmark_count() const {
    return parts_->bookmarks ? parts_->bookmarks->bookmarks.size() : 0;
}

int DocumentSettings::cue_count() const {
    return parts_->cues ? parts_->cues->cues().size() : 0;
}

int DocumentSettings::presidential_marker_count() const {
    return parts_->markers ? parts_->markers->markers.size() : 0;
}

AppData DocumentSettings::collect() const {
    AppData d;
    const DocumentParts& p = *parts_;
    QList<BookmarkData> bookmarks;
    if (p.bookmarks) {
        for (const Bookmark& b : p.bookmarks->bookmarks) {
            bookmarks << BookmarkData{b.position, b.name, b.is_custom};
        }
        d.current_index = p.bookmarks->current_index;
    }
    d.bookmarks = bookmarks;
    if (p.state) {
        d.zoom = p.state->zoom();
        d.invert = p.state->inverted();
        d.black_screen = p.state->black_screen();
        d.left_margin = p.state->margins().left;
        d.right_margin = p.state->margins().right;
        const Eyeline& e = p.state->eyeline();
        d.eyeline = EyelineData{e.focus,          e.center_x_percent,
                                e.y_slider_value, e.width_percent,
                                e.height_percent, e.color,
                                e.alpha,          e.shape,
                                e.marker_scale};
        if (p.state->page_background().isValid()) {
            d.page_bg_color = p.state->page_background().name();
        }
    }
    // The family the editor's base font was asked for (the one the user or
    // the script chose), not whatever entry the hidden font list stands on.
    if (p.editors && p.editors->html_edit()) {
        d.font_family =
            listed_family_name(p.editors->html_edit()->document()->defaultFont().family());
    } else if (p.controls.font_combo) {
        d.font_family = listed_family_name(p.controls.font_combo->currentText());
    }
    d.font_size = 30.0;
    if (QComboBox* sizes = p.controls.font_size_combo) {
        const QVariant v = sizes->currentData();
        if (v.isValid() && v.toDouble() > 0) {
            d.font_size = v.toDouble();
        }
    }
    LineSpacingData spacing{QStringLiteral("fixed"), 1.0};
    if (QComboBox* combo = p.line_spacing_combo) {
        const int index = combo->currentIndex();
        if (index >= 0 && index < line_spacing_options().size()) {
            const int percent = line_spacing_options().at(index).percent;
            if (percent == 0) {
                spacing = {QStringLiteral("custom"),
                           p.controls.custom_line_spacing_spin
                               ? p.controls.custom_line_spacing_spin->value()
                               : 1.0};
            } else {
                spacing.value = percent / 100.0;
            }
        }
    }
    d.line_spacing = spacing;
    if (p.editors) {
        d.edit_scroll_ratio = scroll_ratio(p.editors->html_edit()->verticalScrollBar());
    }
    d.prompt_scroll_ratio = scroll_ratio(p.prompt_scrollbar ? p.prompt_scrollbar() : nullptr);
    if (p.formatting && p.formatting->display_font) {
        d.display_font = *p.formatting->display_font;
    }
    QList<MarkerData> markers;
    if (p.markers) {
        for (const PresidentialMarker& m : p.markers->markers) {
            markers << MarkerData{m.pos, m.preset_id};
        }
    }
    d.presidential_markers = markers;
    if (p.cues) {
        QList<CueData> cues;
        for (const CueMarker& c : p.cues->cues()) {
            cues << CueData{c.pos, c.name, c.target};
        }
        d.cue_markers = cues;
    }
    return d;
}

void DocumentSettings::apply_editor_base_font(const QString& family, double size_pt) {
    QFont font(family.isEmpty() ? QStringLiteral("Arial") : family);
    // Zero, negative, NaN and infinite sizes fall back to 30 points, and larger ones are capped:
    // 5000 becomes 1000.
    font.setPointSizeF(size_pt > 0 && std::isfinite(size_pt) ? std::min(size_pt, 1000.0) : 30.0);
    if (!parts_->editors) {
        return;
    }
    // The twin is not brought up to date first: a new script is about to
    // replace the text, and copying the old one costs as much as the load.
    for (QTextEdit* edit : {static_cast<QTextEdit*>(parts_->editors->html_edit()),
                            parts_->editors->twin_for_settings()}) {
        // The twin may not exist, in which case just the main editor gets the font.
        if (edit) {
            edit->setFont(font);
            edit->document()->setDefaultFont(font);
        }
    }
}

// Shows a saved spacing in the combo and spin box. A fixed value that matches no option leaves
// both as they are; a type other than "fixed" is treated as custom.
void DocumentSettings::apply_line_spacing(const LineSpacingData& spacing) {
    QComboBox* combo = parts_->line_spacing_combo;
    QDoubleSpinBox* spin = parts_->controls.custom_line_spacing_spin;
    const QList<LineSpacingOption>& options = line_spacing_options();
    // The paragraphs carry their own line height in the HTML; the controls
    // only come to show the document's choice.
    if (spacing.type == QLatin1String("fixed")) {
        for (int i = 0; i < options.size(); ++i) {
            // The custom entry is skipped because its percent of 0 would match a saved value of 0.
            // The small tolerance lets a factor such as 1.15 match 115 / 100.0 despite
            // floating-point rounding.
            if (options.at(i).percent != 0 &&
                std::abs(options.at(i).percent / 100.0 - spacing.value) < 1e-9) {
                if (combo) {
                    // Signals are blocked so that showing the saved choice doesn't trigger the
                    // handlers that run when a user picks one.
                    QSignalBlocker block(combo);
                    combo->setCurrentIndex(i);
                }
                if (spin) {
                    spin->hide();
                }
                return;
            }
        }
        return;
    }
    if (combo) {
        QSignalBlocker block(combo);
        // Relies on the custom entry being the last option, whereas collect recognises it by its
        // percent of 0. Keep both true when the options change.
        combo->setCurrentIndex(options.size() - 1);
    }
    if (spin) {
        QSignalBlocker block(spin);
        spin->setValue(spacing.value);
        spin->show();
    }
}

void DocumentSettings::apply_display_font(const QString& name) {
    QComboBox* combo = parts_->controls.display_font_combo;
    if (name.isEmpty() || !combo || !parts_->formatting) {
        return;
    }
    const int index = combo->findText(name);
    if (index < 0) {
        return;
    }
    combo->setCurrentIndex(index);
    // The combo emits no change signal if this entry was already current, so the handler is called
    // directly to make sure the font is applied.
    parts_->formatting->on_display_font_changed(index);
}

// Takes over presets stored inside an older document, but just when the manager has none, so
// existing presets are not mixed with or replaced by the document's. The caller must have checked
// that parts_->markers is set.
void DocumentSettings::import_legacy_presets(const QJsonArray& list) {
    PresidentialMarkerManager* manager = parts_->markers;
    QList<QJsonObject> records;
    for (const QJsonValue& v : list) {
        if (v.isObject()) {
            records << v.toObject();
        }
    }
    if (records.isEmpty() || !manager->presets.presets.isEmpty()) {
        return;
    }
    std::set<QString> used_styles;
    for (const QJsonObject& rec : records) {
        PresetStyle style;
        const QJsonObject s = rec.value(QStringLiteral("style")).toObject();
        if (s.value(QStringLiteral("shape")).isString()) {
            style.shape = s.value(QStringLiteral("shape")).toString();
        }
        style.color = normalize_preset_color(s.value(QStringLiteral("color")));
        // The first record with a style keeps it, and a later one with the same key gets the next
        // unused style. If none is left, that record is skipped with a warning, while later
        // records with a style of their own can still be imported.
        if (used_styles.count(preset_style_key(style))) {
            const auto next = manager->presets.next_unused_preset_style();
            if (!next) {
                if (parts_->warn) {
                    parts_->warn(PRESET_STYLES_EXHAUSTED_TITLE, PRESET_STYLES_EXHAUSTED_TEXT);
                }
                continue;
            }
            style = *next;
        }
        // Records the final style, including a substitute, so a later record that asks for that
        // same style is moved to another one.
        used_styles.insert(preset_style_key(style));
        QString name = rec.value(QStringLiteral("name")).toString();
        if (name.isEmpty()) {
            name = DEFAULT_PRESET_NAME;
        }
        // The stored id is kept because the document's markers refer to presets by it. A new id is
        // made just for a record that has none.
        QString id = rec.value(QStringLiteral("preset_id")).toString();
        if (id.isEmpty()) {
            id = new_preset_id();
        }
        manager->presets.presets << manager->presets.create_preset(
            name, rec.value(QStringLiteral("heights")).toObject().toVariantMap(), style, id);
    }
    manager->presets.save_global_prez_schema();
}

// Replaces the current markers with those of the record. The newer list wins, even if empty; the
// older form is converted when there is no newer list. The existing markers are cleared in either
// case, so apply_settings calls this just when one of the two is present.
void DocumentSettings::apply_markers(const AppData& data) {
    PresidentialMarkerManager* manager = parts_->markers;
    // Holds back marker layout until this method returns, so that it isn't redone for each marker
    // added below.
    const PresidentialMarkerManager::LayoutHold hold(manager);
    manager->clear_markers();
    if (data.presidential_markers) {
        for (const MarkerData& m : *data.presidential_markers) {
            manager->add_marker_at(m.pos, m.preset_id, UndoMode::None, true);
        }
        return;
    }
    if (!data.legacy_markers) {
        return;
    }
    // The older form held one stand height per record: each position becomes
    // a preset with every height set so far.
    QList<LegacyMarkerData> triples = *data.legacy_markers;
    // Equal position and stand keep their file order because the sort is stable, so the last of
    // such duplicates sets the height.
    std::stable_sort(triples.begin(), triples.end(), [](const auto& a, const auto& b) {
        return a.pos != b.pos ? a.pos < b.pos : a.stand_id < b.stand_id;
    });
    std::map<int, QList<LegacyMarkerData>> by_pos;
    for (const LegacyMarkerData& t : triples) {
        by_pos[t.pos] << t;
    }
    // Heights carry over from one position to the next. With stand 1 at 40 for position 10 and
    // stand 2 at 42 for position 50, the first preset is built from {1: 40} and the second from
    // {1: 40, 2: 42}.
    QMap<int, int> running;
    int idx = 0;
    bool created = false;
    for (const auto& [pos, group] : by_pos) {
        ++idx;
        for (const LegacyMarkerData& t : group) {
            running[t.stand_id] = t.height_in;
        }
        const auto style = manager->presets.next_unused_preset_style();
        if (!style) {
            if (parts_->warn) {
                parts_->warn(PRESET_STYLES_EXHAUSTED_TITLE, PRESET_STYLES_EXHAUSTED_TEXT);
            }
            // Unlike the preset import, this stops at the first shortage: each position needs a
            // new style, so going on would just repeat the warning. Markers placed so far stay,
            // and later positions get none.
            break;
        }
        const Preset preset = manager->presets.create_preset(QStringLiteral("Legacy %1").arg(idx),
                                                             normalize_heights(running), style);
        // The preset is added before its marker, so the id is already in the list when
        // add_marker_at receives it.
        manager->presets.presets << preset;
        manager->add_marker_at(pos, preset.preset_id, UndoMode::None, true);
        created = true;
    }
    if (created) {
        manager->presets.save_global_prez_schema();
    }
}

void DocumentSettings::apply_settings(const AppData& data, bool explicit_sizes) {
    DocumentParts& p = *parts_;
    // Badges and pills are placed once, after the fonts, margins and the
    // markers' lane are settled: each placement lays the script out.
    std::optional<BookmarkManager::LabelHold> held_labels;
    if (p.bookmarks) {
        held_labels.emplace(p.bookmarks);
    }
    std::optional<PresidentialMarkerManager::LayoutHold> held_pills;
    if (p.markers) {
        held_pills.emplace(p.markers);
    }
    int selected_bookmark = -1;
    if (data.bookmarks && p.bookmarks) {
        QJsonArray list;
        for (const BookmarkData& b : *data.bookmarks) {
            list.append(QJsonObject{{QStringLiteral("pos"), b.pos},
                                    {QStringLiteral("name"), b.name},
                                    {QStringLiteral("is_custom"), b.is_custom}});
        }
        const double t0 = monotonic();
        p.bookmarks->load_bookmarks(
            QJsonObject{{QStringLiteral("bookmarks"), list},
                        {QStringLiteral("current_index"), data.current_index}});
        selected_bookmark = p.bookmarks->current_index;
        perf(QStringLiteral("open: bookmarks"), t0);
    }
    if (data.zoom && p.state) {
        p.state->set_zoom(std::clamp(*data.zoom, 7, 10000));
    }
    if (data.font_family && p.controls.font_combo) {
        const int index = p.controls.font_combo->findText(*data.font_family);
        if (index >= 0) {
            QSignalBlocker block(p.controls.font_combo);
            p.controls.font_combo->setCurrentIndex(index);
        }
    }
    if (data.font_size && p.formatting && *data.font_size > 0 && *data.font_size < 10000) {
        p.formatting->set_font_size_value(*data.font_size, !explicit_sizes);
    }
    if (data.line_spacing) {
        apply_line_spacing(*data.line_spacing);
    }
    if (data.invert && p.set_invert) {
        p.set_invert(*data.invert);
    }
    if (data.black_screen && p.set_black_screen) {
        p.set_black_screen(*data.black_screen);
    }
    if (p.state && (data.left_margin || data.right_margin)) {
        Margins m = p.state->margins();
        m.left = std::clamp(data.left_margin.value_or(m.left), 0, 100000);
        m.right = std::clamp(data.right_margin.value_or(m.right), 0, 100000);
        p.state->set_margins(m);
    }
    if (data.eyeline && p.state) {
        Eyeline e = p.state->eyeline();
        e.focus = data.eyeline->enabled;
        e.center_x_percent = data.eyeline->center_x_percent;
        e.y_slider_value = data.eyeline->y_slider_value;
        e.width_percent = data.eyeline->width_percent;
        e.height_percent = data.eyeline->height_percent;
        if (QColor(data.eyeline->color).isValid()) {
            e.color = data.eyeline->color;
        }
        e.alpha = data.eyeline->alpha;
        e.shape = data.eyeline->shape;
        e.marker_scale = data.eyeline->play_marker_scale;
        if (p.apply_eyeline) {
            p.apply_eyeline(e);
        } else {
            p.state->set_eyeline(e);
        }
    }
    if (data.page_bg_color && p.state && QColor(*data.page_bg_color).isValid()) {
        p.state->set_page_background(QColor(*data.page_bg_color));
    }
    if (data.display_font) {
        apply_display_font(*data.display_font);
    }
    if (p.markers) {
        if (data.presidential_presets) {
            import_legacy_presets(*data.presidential_presets);
        }
        if (data.presidential_markers || data.legacy_markers) {
            const double t0 = monotonic();
            apply_markers(data);
            perf(QStringLiteral("open: stand markers"), t0);
            // Placing a marker selects it, which lets the bookmark go: the
            // file's selected bookmark is taken up again.
            if (selected_bookmark >= 0 && p.bookmarks &&
                p.bookmarks->current_index != selected_bookmark) {
                p.bookmarks->select_index(selected_bookmark);
            }
        }
        if ((data.presidential_presets || data.presidential_markers || data.legacy_markers) &&
            p.refresh_presets_panel) {
            p.refresh_presets_panel();
        }
    }
    if (p.cues) {
        p.cues->clear_cues();
        if (data.cue_markers) {
            for (const CueData& c : *data.cue_markers) {
                p.cues->add_cue_at(c.pos, c.name, c.target, UndoMode::None);
            }
        }
    }
    held_pills.reset();
    held_labels.reset();
    if (p.rebuild_prompt) {
        const bool long_script =
            p.editors &&
            p.editors->html_edit()->document()->characterCount() > DEFERRED_REBUILD_CHARS;
        auto rebuild = [this] {
            const double t0 = monotonic();
            parts_->rebuild_prompt();
            perf(QStringLiteral("open: prompt rebuild"), t0);
        };
        if (long_script) {
            // A timer, not a queued call: the loop runs what is due between
            // the two (input, painting, other timers) before the rebuild,
            // which still comes before the scroll positions are restored
            // (below, 100 ms on).
            QTimer::singleShot(1, this, rebuild);
        } else {
            rebuild();
        }
    }
    if (data.edit_scroll_ratio && data.prompt_scroll_ratio) {
        const double edit_ratio = *data.edit_scroll_ratio;
        const double prompt_ratio = *data.prompt_scroll_ratio;
        QTimer::singleShot(100, this, [this, edit_ratio, prompt_ratio] {
            restore_scroll_positions(edit_ratio, prompt_ratio);
        });
    }
    log(QStringLiteral("Applied loaded settings"));
}

// The reverse of scroll_ratio: 0.25 with maximum 200 gives 50. Ratios outside 0 to 1 are clamped,
// so 1.7 scrolls to the end.
void DocumentSettings::restore_scroll_positions(double edit_ratio, double prompt_ratio) {
    auto place = [](QScrollBar* bar, double ratio) {
        // NaN would pass through the clamp unchanged, and converting it to int is undefined, so
        // non-finite ratios leave the bar where it is.
        if (bar && std::isfinite(ratio)) {
            bar->setValue(int(std::clamp(ratio, 0.0, 1.0) * bar->maximum()));
        }
    };
    if (parts_->editors) {
        place(parts_->editors->html_edit()->verticalScrollBar(), edit_ratio);
    }
    place(parts_->prompt_scrollbar ? parts_->prompt_scrollbar() : nullptr, prompt_ratio);
    log(QStringLiteral("Restored scroll positions: edit_ratio=%1, prompt_ratio=%2")
            .arg(edit_ratio)
            .arg(prompt_ratio));
}

} // namespace qv
