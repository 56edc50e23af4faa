/*
 * Applies font, size, style, spacing and case commands to the script, and shows the format at the
 * cursor back in the toolbar. Character formats go to the active editor, which may be the twin,
 * and the result is then copied back to the script editor. Alignment, line spacing, removal of
 * formatting and the case transforms work on the script editor directly and need no such copy.
 * Where a click has just cleared the selection, the pair's cached one is used instead. Changed
 * settings are reported through the services, sizes and spacings as coarse ranges.
 */
#include "editor/formatting_commands.h"

#include "editor/text_runs.h"

#include "app/log.h"
#include "editor/case_transforms.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "state/app_services.h"
#include "ui/icons.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

QString state_text(bool on) {
    return on ? QStringLiteral("enabled") : QStringLiteral("disabled");
}

// Rounds to hundredths: 12.3456 becomes 12.35.
double round2(double v) {
    return std::round(v * 100.0) / 100.0;
}

// Sizes rounded by round2() differ by at least 0.01 if they differ at all, so this tolerance
// absorbs floating-point noise without joining two distinct sizes.
bool same_size(double a, double b) {
    return std::abs(a - b) < 0.005;
}

} // namespace

// on_line_spacing_changed() looks entries up by index, so the order here has to match the list the
// index comes from. A percent of 0 marks the entry whose value comes from the spin box.
const QList<LineSpacingOption>& line_spacing_options() {
    static const QList<LineSpacingOption> options{{QStringLiteral("Single (1.0)"), 100},
                                                  {QStringLiteral("1.5"), 150},
                                                  {QStringLiteral("Double (2.0)"), 200},
                                                  {QStringLiteral("Triple (3.0)"), 300},
                                                  {QStringLiteral("Custom"), 0}};
    return options;
}

const QList<double>& font_size_choices() {
    static const QList<double> sizes{11, 12, 14, 16, 18, 20, 24, 28, 30, 32, 36, 40, 48, 60, 72};
    return sizes;
}

// QString::number() drops trailing zeros, so 12.0 reads "12 pt" and 12.5 reads "12.5 pt".
QString font_size_label(double size) {
    return QString::number(size) + QStringLiteral(" pt");
}

double resolve_font_point_size(const QTextCharFormat& format, const QTextDocument* document) {
    double size = format.fontPointSize();
    // A format without a size of its own shows the document's default size;
    // its font would report the application's size instead.
    if (size <= 0 && document) {
        size = document->defaultFont().pointSizeF();
    }
    // pointSizeF() is -1 for a font sized in pixels, so the document's default may not help
    // either. The result can still be negative for the same reason, and callers should test it
    // before showing it.
    if (size <= 0) {
        size = format.font().pointSizeF();
    }
    return round2(size);
}

// Returns no more than two sizes, since callers need to know just none, one or mixed. Empty
// paragraphs have no fragments and add nothing, so even a real selection can give an empty list.
QList<double> font_sizes_in_selection(const QTextCursor& cursor) {
    QList<double> sizes;
    if (cursor.isNull() || !cursor.hasSelection()) {
        return sizes;
    }
    const QTextDocument* doc = cursor.document();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // Skips fragments that merely touch the selection: for 10 to 20, a fragment covering 5
            // to 10 ends where the selection starts and does not count.
            if (f.position() >= end || f.position() + f.length() <= start) {
                continue;
            }
            const double size = resolve_font_point_size(f.charFormat(), doc);
            if (std::none_of(sizes.begin(), sizes.end(),
                             [size](double s) { return same_size(s, size); })) {
                sizes << size;
                if (sizes.size() > 1) {
                    return sizes;
                }
            }
        }
    }
    return sizes;
}

// Upper bounds are inclusive: 18 gives "14-18" and 18.5 gives "18-22".
QString bucket_font_size(const QVariant& size) {
    bool ok = false;
    const double v = size.toDouble(&ok);
    // Every comparison with NaN is false, so without this test NaN would fall through to the last
    // range.
    if (!ok || std::isnan(v)) {
        return QStringLiteral("unknown");
    }
    if (v <= 14)
        return QStringLiteral("<=14");
    if (v <= 18)
        return QStringLiteral("14-18");
    if (v <= 22)
        return QStringLiteral("18-22");
    if (v <= 28)
        return QStringLiteral("23-28");
    if (v <= 36)
        return QStringLiteral("29-36");
    return QStringLiteral("37+");
}

// Takes the spacing as a multiple, not a percentage: 1.5 gives "1.4-1.8" and 2.0 gives "1.8-2.5".
QString bucket_line_spacing(const QVariant& value) {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || std::isnan(v)) {
        return QStringLiteral("unknown");
    }
    if (v <= 1.0)
        return QStringLiteral("<=1.0");
    if (v <= 1.2)
        return QStringLiteral("1.0-1.2");
    if (v <= 1.4)
        return QStringLiteral("1.2-1.4");
    if (v <= 1.8)
        return QStringLiteral("1.4-1.8");
    if (v <= 2.5)
        return QStringLiteral("1.8-2.5");
    return QStringLiteral("2.5+");
}

QString bucket_scroll_speed_default(const QVariant& value) {
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok || std::isnan(v)) {
        return QStringLiteral("unknown");
    }
    if (v < 3)
        return QStringLiteral("1-3");
    if (v < 7)
        return QStringLiteral("4-7");
    return QStringLiteral("8+");
}

// Writes each run's own format back with just the family replaced, so sizes, weights and colours
// that vary inside the range survive. The bounds may come in either order. Returns false if
// nothing had to change, which lets callers skip the copying between editors.
bool apply_font_family_preserve_sizes(QTextEdit* editor, const QString& family, int start,
                                      int end) {
    if (!editor || family.isEmpty()) {
        return false;
    }
    if (start > end) {
        std::swap(start, end);
    }
    QTextDocument* doc = editor->document();
    // Cached bounds may lie beyond a text that has since become shorter. The last valid position
    // is one less than characterCount(), which counts the closing separator too.
    start = std::clamp(start, 0, doc->characterCount() - 1);
    end = std::clamp(end, 0, doc->characterCount() - 1);
    if (start == end) {
        return false;
    }
    // Collected before the first edit, because changing formats can split or join the fragments
    // being walked.
    const QList<FormatRun> runs = format_runs(doc, start, end);
    bool changed = false;
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    for (const FormatRun& run : runs) {
        QTextCharFormat format = run.format;
        // A run with a FontFamilies list is rewritten even if its family name matches, as the list
        // would otherwise stay beside the name.
        if (format.fontFamily() == family && !format.hasProperty(QTextFormat::FontFamilies)) {
            continue;
        }
        format.clearProperty(QTextFormat::FontFamilies);
        format.setFontFamily(family);
        cursor.setPosition(run.from);
        cursor.setPosition(run.to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
        changed = true;
    }
    cursor.endEditBlock();
    return changed;
}

FormattingCommands::FormattingCommands(EditorPair* editors, AppServices* services, QWidget* window,
                                       QObject* parent)
    : QObject(parent), editors_(editors), services_(services) {
    // One row per action: slot is the member that receives the new action, handler the method it
    // runs.
    struct TransformAction {
        QAction** slot;
        QString name;
        QString icon;
        Qt::Key key;
        void (FormattingCommands::*handler)();
    };
    const QList<TransformAction> transforms{
        {&uppercase_action, QStringLiteral("Uppercase"), QStringLiteral("case"), Qt::Key_U,
         &FormattingCommands::on_uppercase},
        {&lowercase_action, QStringLiteral("Lowercase"), QStringLiteral("case"), Qt::Key_M,
         &FormattingCommands::on_lowercase},
        {&title_case_action, QStringLiteral("Title Case"), QStringLiteral("case"), Qt::Key_T,
         &FormattingCommands::on_title_case},
        {&sentence_case_action, QStringLiteral("Sentence Case"), QStringLiteral("case"), Qt::Key_S,
         &FormattingCommands::on_sentence_case},
        {&tabs_to_spaces_action, QStringLiteral("Tabs to Spaces"), QStringLiteral("tabs_to_spaces"),
         Qt::Key_Tab, &FormattingCommands::on_tabs_to_spaces},
    };
    for (const TransformAction& s : transforms) {
        const QKeySequence key(Qt::CTRL | Qt::SHIFT | s.key);
        auto* action = new QAction(s.name, this);
        action->setIcon(
            create_icon(icon_svg(s.icon), QColor(0x33, 0x33, 0x33), 16, 2.0, false, window));
        action->setShortcut(key);
        // With the key U the tooltip reads "Uppercase (Ctrl+Shift+U)".
        action->setToolTip(
            QStringLiteral("%1 (%2)").arg(s.name, key.toString(QKeySequence::PortableText)));
        // Stays disabled until update_transform_actions() finds a selection.
        action->setEnabled(false);
        // Copied for the lambda, because the table s refers to is gone once the constructor
        // returns.
        const QString name = s.name;
        const auto handler = s.handler;
        connect(action, &QAction::triggered, this, [this, name, handler] {
            services_->log_action(QStringLiteral("Applied %1 transformation").arg(name));
            (this->*handler)();
        });
        *s.slot = action;
    }
}

// The caller picks the field name in key: the display font goes out by name under value_safe,
// while sizes and spacings go out as a range under value_bucket.
void FormattingCommands::send_setting_changed(const QString& name, const QString& key,
                                              const QString& value) {
    services_->capture(QStringLiteral("setting changed"),
                       QJsonObject{{QStringLiteral("setting_name"), name},
                                   {key, value},
                                   {QStringLiteral("method"), QStringLiteral("ui")},
                                   {QStringLiteral("screen"), QStringLiteral("settings")}});
}

// Has to follow a character format change made on the active editor. If that was the twin, the
// script editor does not have the change yet.
void FormattingCommands::after_change(QTextEdit* editor) {
    if (editors_->is_twin(editor)) {
        editors_->mirror_edit_window_to_html_edit(QStringLiteral("format"));
    }
}

// Returns the editor it changed, so that the caller passes the same one to after_change(). Asking
// for the active editor again could give another answer if the focus has moved.
QTextEdit* FormattingCommands::merge_char_format(const QTextCharFormat& format) {
    QTextEdit* editor = editors_->active_editor();
    if (!editor) {
        return nullptr;
    }
    if (editor->textCursor().hasSelection()) {
        editor->mergeCurrentCharFormat(format);
    } else if (const auto cached = editors_->recent_cached_selection(editor)) {
        // A click on a toolbar control may have cleared the selection just now.
        const int last = editor->document()->characterCount() - 1;
        // A separate cursor applies the format without moving the visible one. With 60 as the last
        // position, a cached selection of 50 to 80 is cut to 50 to 60.
        QTextCursor c(editor->document());
        c.setPosition(std::clamp(cached->first, 0, last));
        c.setPosition(std::clamp(cached->second, 0, last), QTextCursor::KeepAnchor);
        c.beginEditBlock();
        c.mergeCharFormat(format);
        c.endEditBlock();
    } else {
        // Without a selection the format applies to the text typed next.
        editor->mergeCurrentCharFormat(format);
    }
    return editor;
}

// Looks for its target in the same order as merge_char_format(): selection, cached selection,
// typing format. The last case reports true without comparing, so callers then treat it as a
// change.
bool FormattingCommands::apply_family(QTextEdit* editor, const QString& family) {
    const QTextCursor c = editor->textCursor();
    if (c.hasSelection()) {
        return apply_font_family_preserve_sizes(editor, family, c.selectionStart(),
                                                c.selectionEnd());
    }
    if (const auto cached = editors_->recent_cached_selection(editor)) {
        return apply_font_family_preserve_sizes(editor, family, cached->first, cached->second);
    }
    QTextCharFormat format;
    format.setFontFamily(family);
    editor->mergeCurrentCharFormat(format);
    return true;
}

void FormattingCommands::on_display_font_changed(int index) {
    QComboBox* combo = controls_.display_font_combo;
    // Reset first, so a bad index or a disabled entry leaves no display font chosen.
    display_font.reset();
    if (combo && index >= 0 && index < combo->count()) {
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        const QStandardItem* item = model ? model->item(index) : nullptr;
        // A combo with another kind of model yields no item, and its entry is then accepted as
        // enabled.
        if (!item || item->isEnabled()) {
            display_font = combo->itemText(index);
        }
    }
    if (display_font) {
        log(QStringLiteral("[UI] Display font changed to"), *display_font);
        // Applied on a later turn of the event loop, with the rebuild requested after the font is
        // in the text. The lambda reads display_font when it runs, so after two quick changes both
        // calls use the latest choice.
        QTimer::singleShot(0, this, [this] {
            apply_display_font_to_editors();
            Q_EMIT prompt_rebuild_requested();
        });
        send_setting_changed(QStringLiteral("display_font"), QStringLiteral("value_safe"),
                             *display_font);
    } else {
        Q_EMIT prompt_rebuild_requested();
    }
}

void FormattingCommands::apply_display_font_to_editors() {
    if (!display_font) {
        return;
    }
    QTextEdit* editor = editors_->active_editor();
    const bool changed = apply_family(editor, *display_font);
    if (!changed) {
        return;
    }
    // The copy goes from the changed editor to the other: at once if that was the twin, otherwise
    // when the twin is next read.
    if (editors_->is_twin(editor)) {
        editors_->mirror_edit_window_to_html_edit(QStringLiteral("display_font"));
    } else {
        editors_->mark_twin_stale();
    }
}

void FormattingCommands::on_font_changed(int index) {
    QComboBox* combo = controls_.font_combo;
    if (!combo || index < 0 || index >= combo->count()) {
        return;
    }
    const QString family = combo->itemText(index);
    QTextEdit* editor = editors_->active_editor();
    apply_family(editor, family);
    services_->log_action(QStringLiteral("Font changed to %1").arg(family));
    after_change(editor);
}

void FormattingCommands::on_font_size_combo_changed(int index) {
    QComboBox* combo = controls_.font_size_combo;
    if (!combo || index < 0) {
        return;
    }
    const QVariant data = combo->itemData(index);
    if (!data.isValid()) {
        return; // "Mixed" is a display, not a size
    }
    const double size = data.toDouble();
    on_size_changed(size);
    send_setting_changed(QStringLiteral("font_size"), QStringLiteral("value_bucket"),
                         bucket_font_size(size));
}

void FormattingCommands::on_size_changed(double size) {
    // Written this way round to refuse NaN as well as zero and negative sizes.
    if (!(size > 0)) {
        return;
    }
    QTextCharFormat format;
    format.setFontPointSize(size);
    QTextEdit* editor = merge_char_format(format);
    services_->log_action(QStringLiteral("Font size changed to %1pt").arg(QString::number(size)));
    after_change(editor);
}

// Shows the size first and applies it only on request; show_font_size() is the variant that never
// touches the text.
void FormattingCommands::set_font_size_value(double size, bool apply_to_document) {
    if (!(size > 0) || std::isinf(size)) {
        return;
    }
    set_font_size_combo_display(size);
    if (apply_to_document) {
        on_size_changed(size);
    }
}

void FormattingCommands::show_font_size(int points) {
    set_font_size_combo_display(points);
}

void FormattingCommands::set_font_size_combo_display(std::optional<double> size) {
    QComboBox* combo = controls_.font_size_combo;
    if (!combo) {
        return;
    }
    // Without the blocker, showing a size would be signalled just like a choice made by the user.
    QSignalBlocker block(combo);
    if (!size || !(*size > 0)) {
        // Row 0 serves as the display for mixed or unknown sizes.
        combo->setCurrentIndex(0);
        return;
    }
    int insert_at = combo->count();
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant data = combo->itemData(i);
        if (!data.isValid()) {
            continue;
        }
        if (same_size(data.toDouble(), *size)) {
            combo->setCurrentIndex(i);
            return;
        }
        // Remembers the first larger entry as the place for a new size, but keeps scanning in case
        // an exact match follows. With 18, 20 and 24 in the list, 22 goes in before 24; a size
        // above them all is appended. This keeps an ascending list ascending.
        if (data.toDouble() > *size && insert_at == combo->count()) {
            insert_at = i;
        }
    }
    combo->insertItem(insert_at, font_size_label(*size), *size);
    combo->setCurrentIndex(insert_at);
}

void FormattingCommands::on_bold(bool checked) {
    QTextCharFormat format;
    // Off is written out as Normal because a merge leaves unset properties alone. Italic and
    // underline pass an explicit false for the same reason.
    format.setFontWeight(checked ? QFont::Bold : QFont::Normal);
    QTextEdit* editor = merge_char_format(format);
    services_->log_action(QStringLiteral("Bold %1").arg(state_text(checked)));
    after_change(editor);
}

void FormattingCommands::on_italic(bool checked) {
    QTextCharFormat format;
    format.setFontItalic(checked);
    QTextEdit* editor = merge_char_format(format);
    services_->log_action(QStringLiteral("Italic %1").arg(state_text(checked)));
    after_change(editor);
}

void FormattingCommands::on_underline(bool checked) {
    QTextCharFormat format;
    format.setFontUnderline(checked);
    QTextEdit* editor = merge_char_format(format);
    services_->log_action(QStringLiteral("Underline %1").arg(state_text(checked)));
    after_change(editor);
}

void FormattingCommands::on_alignment(Qt::Alignment alignment) {
    editors_->html_edit()->setAlignment(alignment);
}

// 150 means one and a half times the normal line height. Merging keeps other paragraph settings
// such as the alignment, and without a selection the cursor's own paragraph changes.
void FormattingCommands::apply_line_height(double percent) {
    QTextCursor cursor = editors_->html_edit()->textCursor();
    QTextBlockFormat format;
    format.setLineHeight(percent, QTextBlockFormat::ProportionalHeight);
    cursor.mergeBlockFormat(format);
}

void FormattingCommands::on_line_spacing_changed(int index) {
    if (index < 0 || index >= line_spacing_options().size()) {
        return;
    }
    const LineSpacingOption& option = line_spacing_options().at(index);
    QDoubleSpinBox* spin = controls_.custom_line_spacing_spin;
    // Choosing the custom entry applies the spin box's present value straight away. That call
    // reports the setting itself, so this branch sends nothing more.
    if (option.percent == 0) {
        if (spin) {
            spin->show();
            on_custom_line_spacing_changed(spin->value());
        }
    } else {
        if (spin) {
            spin->hide();
        }
        apply_line_height(option.percent);
        // The ranges expect a multiple, so 150 percent is passed as 1.5.
        send_setting_changed(QStringLiteral("line_spacing"), QStringLiteral("value_bucket"),
                             bucket_line_spacing(option.percent / 100.0));
    }
    log(QStringLiteral("Line spacing changed to %1").arg(option.text));
}

void FormattingCommands::on_custom_line_spacing_changed(double value) {
    // The spin box holds a multiple: 1.25 becomes 125 percent.
    apply_line_height(value * 100.0);
    log(QStringLiteral("Custom line spacing changed to %1").arg(value));
    send_setting_changed(QStringLiteral("line_spacing"), QStringLiteral("value_bucket"),
                         bucket_line_spacing(value));
}

void FormattingCommands::on_remove_formatting() {
    QTextCursor cursor = editors_->html_edit()->textCursor();
    if (cursor.hasSelection()) {
        // Replaces the format instead of merging, so font, size and colour go together. Paragraph
        // settings such as alignment and line spacing stay.
        cursor.setCharFormat(QTextCharFormat());
    }
    log(QStringLiteral("Formatting removed"));
}

void FormattingCommands::run_transform(int kind, const QString& log_text) {
    CustomTextEdit* editor = editors_->html_edit();
    QTextCursor cursor = editor->textCursor();
    if (!cursor.hasSelection()) {
        return;
    }
    // Read before the transform, which edits the text through this same cursor.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const int before = editor->document()->characterCount();
    transform_selection(cursor, static_cast<CaseTransform>(kind));
    // Keep the transformed text selected, so that another transform can follow.
    const int new_end = end + editor->document()->characterCount() - before;
    QTextCursor selection(editor->document());
    selection.setPosition(start);
    selection.setPosition(new_end, QTextCursor::KeepAnchor);
    editor->setTextCursor(selection);
    log(log_text);
}

void FormattingCommands::on_uppercase() {
    run_transform(int(CaseTransform::Upper),
                  QStringLiteral("Applied uppercase transformation to selected text"));
}

void FormattingCommands::on_lowercase() {
    run_transform(int(CaseTransform::Lower),
                  QStringLiteral("Applied lowercase transformation to selected text"));
}

void FormattingCommands::on_title_case() {
    run_transform(int(CaseTransform::Title),
                  QStringLiteral("Applied title case transformation to selected text"));
}

void FormattingCommands::on_sentence_case() {
    run_transform(int(CaseTransform::Sentence),
                  QStringLiteral("Applied sentence case transformation to selected text"));
}

void FormattingCommands::on_tabs_to_spaces() {
    run_transform(int(CaseTransform::TabsToSpaces),
                  QStringLiteral("Applied tabs to spaces transformation to selected text"));
}

// Disabling an action also switches off its shortcut, so the keys do nothing without a selection.
void FormattingCommands::update_transform_actions() {
    const bool has_selection =
        editors_->html_edit() && editors_->html_edit()->textCursor().hasSelection();
    for (QAction* a : {uppercase_action, lowercase_action, title_case_action, sentence_case_action,
                       tabs_to_spaces_action}) {
        if (a) {
            a->setEnabled(has_selection);
        }
    }
}

void FormattingCommands::update_format_toolbar() {
    CustomTextEdit* edit = editors_->html_edit();
    // The signal and the combo changes below may lead back here; the flag ends such a nested call
    // at once.
    if (!edit || updating_toolbar_) {
        return;
    }
    updating_toolbar_ = true;
    const QTextCursor cursor = edit->textCursor();
    // Describes the character before the cursor, so bold, italic and underline reflect that one
    // place even when a longer selection is mixed.
    const QTextCharFormat format = cursor.charFormat();
    FormatState state;
    // Weights from DemiBold upwards show as bold.
    state.bold = format.fontWeight() >= QFont::DemiBold;
    state.italic = format.fontItalic();
    state.underline = format.fontUnderline();
    // The mask drops the vertical bits. Justified text matches neither test below and is shown as
    // left aligned.
    const Qt::Alignment align = cursor.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter) {
        state.alignment = Qt::AlignHCenter;
    } else if (align & Qt::AlignRight) {
        state.alignment = Qt::AlignRight;
    } else {
        state.alignment = Qt::AlignLeft;
    }
    Q_EMIT format_state_changed(state);

    if (cursor.hasSelection()) {
        const QList<double> sizes = font_sizes_in_selection(cursor);
        // Two sizes mean mixed and select row 0. An empty result, as from blank paragraphs, leaves
        // the combo as it was.
        if (sizes.size() > 1) {
            set_font_size_combo_display(std::nullopt);
        } else if (sizes.size() == 1) {
            set_font_size_combo_display(sizes.first());
        }
    } else {
        const double size = resolve_font_point_size(format, edit->document());
        if (size > 0) {
            set_font_size_combo_display(size);
        }
    }
    updating_toolbar_ = false;
}

} // namespace qv
