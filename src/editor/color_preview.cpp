/*
 * Lets the user pick a text or highlight colour in a non-modal dialog and writes each colour tried
 * straight into the document. Opening a dialog starts a session, which captures the selection as a
 * range, collapses the cursor so the colour shows, and marks the range with an underline. Each
 * colour change goes through apply_live_color to that range, to a fresh selection, or to the
 * typing format. OK ends the session and leaves the colours in place; Cancel first undoes the edit
 * blocks the session counted and restores the typing format. One session exists at a time, shared
 * by both dialogs.
 */
#include "editor/color_preview.h"

#include "app/log.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "state/app_services.h"
#include "ui/window_placement.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTimer>

#include <algorithm>

namespace qv {

namespace {

bool is_foreground(const QString& kind) {
    return kind == QLatin1String("foreground");
}

// Formats of the fragments overlapping [start, end), clipped to it.
template <typename F> void for_each_run(QTextDocument* doc, int start, int end, F&& f) {
    // Starts at the block holding start and stops at the first block beginning at or after end.
    // The callback gets the clipped range, so a fragment 0 to 10 with a selection 4 to 20 is
    // reported as 4 to 10; returning false ends the walk.
    for (QTextBlock block = doc->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const int from = std::max(frag.position(), start);
            const int to = std::min(frag.position() + frag.length(), end);
            if (to > from && !f(from, to, frag.charFormat())) {
                return;
            }
        }
    }
}

bool selection_has_property(const QTextCursor& cursor, int property) {
    if (cursor.isNull() || !cursor.hasSelection()) {
        return false;
    }
    bool found = false;
    for_each_run(cursor.document(), cursor.selectionStart(), cursor.selectionEnd(),
                 [&](int, int, const QTextCharFormat& format) {
                     // hasProperty sees what the run's own format states, so text that merely
                     // shows in the default colour does not count. The walk ends at the first run
                     // that has the property.
                     found = format.hasProperty(property);
                     return !found;
                 });
    return found;
}

ColorPreview::ColorChoice ask_with_message_box(QWidget* parent, const QString& text,
                                               const QString& change_label) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Color options"));
    box.setText(text);
    QPushButton* remove = box.addButton(QStringLiteral("Remove color"), QMessageBox::AcceptRole);
    QPushButton* change = box.addButton(change_label, QMessageBox::ActionRole);
    box.addButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == remove) {
        return ColorPreview::ColorChoice::Remove;
    }
    if (box.clickedButton() == change) {
        return ColorPreview::ColorChoice::Change;
    }
    // Reached by the Cancel button and by closing the box without a choice.
    return ColorPreview::ColorChoice::Cancel;
}

} // namespace

ColorPreview::ColorPreview(EditorPair* editors, AppServices* services, QWidget* dialog_parent,
                           QObject* parent)
    : QObject(parent), editors_(editors), services_(services), dialog_parent_(dialog_parent) {
    ask_color_options = [dialog_parent](const QString& text, const QString& change_label) {
        return ask_with_message_box(dialog_parent, text, change_label);
    };
}

QList<QTextEdit*> ColorPreview::editors() const {
    // Both editors are watched by a session and cleaned up after it, whichever of them was active
    // when it began.
    QList<QTextEdit*> list;
    list << static_cast<QTextEdit*>(editors_->html_edit()) << editors_->edit_window();
    return list;
}

bool ColorPreview::selection_has_explicit_foreground(const QTextCursor& cursor) {
    return selection_has_property(cursor, QTextFormat::ForegroundBrush);
}

bool ColorPreview::selection_has_explicit_background(const QTextCursor& cursor) {
    return selection_has_property(cursor, QTextFormat::BackgroundBrush);
}

void ColorPreview::on_text_color() {
    open_color_dialog(QStringLiteral("foreground"));
}

void ColorPreview::on_highlight_color() {
    open_color_dialog(QStringLiteral("background"));
}

QColorDialog* ColorPreview::dialog_for(const QString& kind) {
    // A reference to the member pointer, so the dialog created below is stored there and reused on
    // later calls. Its connections are therefore made once and outlive the sessions, which is why
    // the handlers check the session's kind each time.
    QColorDialog*& dialog = is_foreground(kind) ? text_color_dialog : highlight_color_dialog;
    if (dialog) {
        return dialog;
    }
    dialog = new QColorDialog(dialog_parent_);
    dialog->setObjectName(is_foreground(kind) ? QStringLiteral("text_color_dialog")
                                              : QStringLiteral("highlight_color_dialog"));
    dialog->setWindowTitle(is_foreground(kind) ? QStringLiteral("Text color")
                                               : QStringLiteral("Highlight color"));
    dialog->setOption(QColorDialog::DontUseNativeDialog, true);
    // Non-modal, so the user can go on selecting text in the editors while the dialog is open;
    // those selections are picked up by the running session.
    dialog->setModal(false);
    dialog->setWindowFlag(Qt::Tool, true);
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>()) {
        for (QAbstractButton* b : box->buttons()) {
            b->setStyleSheet(QStringLiteral("color: black;"));
        }
    }
    connect(dialog, &QColorDialog::currentColorChanged, this,
            [this, kind](const QColor& c) { apply_live_color(kind, c); });
    // The lambda copies the pointer that the reference names, so it does not depend on the local
    // reference after this method returns.
    connect(dialog, &QDialog::accepted, this, [this, kind, dialog] {
        if (session && session->kind == kind) {
            // OK on the colour the dialog opened with has changed nothing yet.
            const QColor chosen = dialog->selectedColor();
            if (chosen != session->applied) {
                apply_live_color(kind, chosen);
            }
            finish_live_color_session();
        }
    });
    // Emitted for the Cancel button, for Escape and for closing the window, so these all take the
    // colours back.
    connect(dialog, &QDialog::rejected, this, [this, kind] {
        if (session && session->kind == kind) {
            cancel_live_color_session();
        }
    });
    return dialog;
}

void ColorPreview::open_color_dialog(const QString& kind) {
    QTextEdit* editor = editors_->active_editor();
    if (!editor) {
        return;
    }
    const bool foreground = is_foreground(kind);
    const QTextCursor cursor = editor->textCursor();
    const bool has_fg = selection_has_explicit_foreground(cursor);
    const bool has_bg = selection_has_explicit_background(cursor);
    bool change_case = false;
    // The question is asked if the selection has either kind of colour, whichever of the two
    // commands was used. Without explicit colours the dialog opens directly.
    if (has_fg || has_bg) {
        QStringList what;
        if (has_fg) {
            what << QStringLiteral("colored text");
        }
        if (has_bg) {
            what << QStringLiteral("highlight");
        }
        const QString text = QStringLiteral("Your selection contains %1. What do you want to do?")
                                 .arg(what.join(QStringLiteral(" and ")));
        const QString change_label = foreground ? QStringLiteral("Change text color\u2026")
                                                : QStringLiteral("Change highlight\u2026");
        const ColorChoice choice = ask_color_options(text, change_label);
        if (choice == ColorChoice::Cancel) {
            return;
        }
        if (choice == ColorChoice::Remove) {
            QTextDocument* doc = editor->document();
            QTextCursor edit(doc);
            edit.beginEditBlock();
            for_each_run(doc, cursor.selectionStart(), cursor.selectionEnd(),
                         [&](int from, int to, QTextCharFormat format) {
                             if (has_fg) {
                                 format.clearForeground();
                             }
                             if (has_bg) {
                                 format.clearBackground();
                             }
                             edit.setPosition(from);
                             edit.setPosition(to, QTextCursor::KeepAnchor);
                             edit.setCharFormat(format);
                             return true;
                         });
            edit.endEditBlock();
            services_->log_action(
                QStringLiteral("Color removed from selection (text/highlight as applicable)"));
            if (editors_->is_twin(editor)) {
                editors_->mirror_edit_window_to_html_edit(QStringLiteral("color_removed"));
            }
            return;
        }
        change_case = true;
    }

    QColor initial;
    if (foreground) {
        initial = editor->textColor();
    } else {
        // Without a highlight brush the initial colour stays invalid, and the check below replaces
        // it with yellow.
        const QBrush current = editor->currentCharFormat().background();
        if (change_case && current.style() != Qt::NoBrush && current.color().isValid()) {
            initial = current.color();
        } else if (current.style() != Qt::NoBrush) {
            initial = editor->textBackgroundColor();
        }
    }
    if (!initial.isValid()) {
        initial = QColor(Qt::yellow);
    }

    QColorDialog* dialog = dialog_for(kind);
    // A dialog of the other kind left open no longer applies anything.
    QColorDialog* other = foreground ? highlight_color_dialog : text_color_dialog;
    if (other && other->isVisible()) {
        other->hide();
    }
    // Must come before the dialog is shown, since apply_live_color ignores colours while no
    // session of this kind exists.
    ensure_live_color_session(kind);
    {
        // Setting the colour would emit currentColorChanged, and with the session already running
        // that would recolour the selection before the user has chosen anything.
        QSignalBlocker block(dialog);
        dialog->setCurrentColor(initial);
    }
    const bool was_visible = dialog->isVisible();
    dialog->show();
    // A dialog that is already open keeps the place the user gave it and is just brought to the
    // front.
    if (!was_visible) {
        QList<QRect> avoid;
        if (const auto area = global_rect(editors_->html_edit())) {
            // Grown by 10 pixels on each side: an editor area of 400 by 300 is kept clear as 420
            // by 320.
            avoid << area->adjusted(-10, -10, 10, 10);
        }
        place_dialog_non_overlapping(dialog, 10, {}, avoid);
    } else {
        dialog->raise();
        dialog->activateWindow();
    }
}

void ColorPreview::ensure_live_color_session(const QString& kind) {
    // An earlier session is closed without undoing it, so its colours stay. Cancel in the new
    // session counts from zero and does not reach back to them.
    if (session) {
        end_session();
    }
    session.emplace();
    session->kind = kind;
    for (QTextEdit* editor : editors()) {
        // The connections are stored so that end_session can remove them; otherwise each new
        // session would add another set of handlers.
        session->selection_changed_connections
            << connect(editor, &QTextEdit::selectionChanged, this,
                       [this, editor] { on_live_color_selection_changed(editor); });
    }
    capture_selection_for_live_color_preview_now(editors_->active_editor());
}

void ColorPreview::collapse_to(QTextEdit* editor, int position) {
    // setTextCursor emits selectionChanged when the selection goes away. While the editor is in
    // this set the handler ignores the signal, so the collapse does not count as a choice by the
    // user. Needs a running session.
    session->suppress_editor_ids.insert(editor);
    QTextCursor cursor = editor->textCursor();
    // The character count includes the final paragraph separator, so the last valid cursor
    // position is one less; an empty document has count 1 and position 0.
    cursor.setPosition(std::clamp(position, 0, editor->document()->characterCount() - 1));
    editor->setTextCursor(cursor);
    session->suppress_editor_ids.remove(editor);
}

void ColorPreview::capture_selection_for_live_color_preview_now(QTextEdit* editor) {
    if (!session || !editor || !editor->textCursor().hasSelection()) {
        return;
    }
    const QTextCursor cursor = editor->textCursor();
    // Kept as plain positions, since the cursor itself loses its selection in the next step. From
    // here on the colour goes to this range.
    session->selection_ranges[editor] = qMakePair(cursor.selectionStart(), cursor.selectionEnd());
    // Without the selection highlight the live colour is visible.
    collapse_to(editor, cursor.selectionEnd());
    set_extraselections_with_live_color_preview(editor, std::nullopt);
}

void ColorPreview::on_live_color_selection_changed(QTextEdit* editor) {
    if (!session || session->suppress_editor_ids.contains(editor)) {
        return;
    }
    // One drag or key press may cause several changes. Each takes a new number, so after three
    // quick changes the timers for 1 and 2 find the number 3 and return, and the last one alone
    // captures.
    const int seq = ++session->sel_change_seq[editor];
    QTimer::singleShot(0, this,
                       [this, editor, seq] { finalize_live_color_selection_capture(editor, seq); });
}

void ColorPreview::finalize_live_color_selection_capture(QTextEdit* editor, int seq) {
    if (!session || session->sel_change_seq.value(editor) != seq) {
        return;
    }
    // A selection still being dragged or extended is taken once it is complete.
    if (QGuiApplication::mouseButtons() != Qt::NoButton ||
        (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)) {
        // Looks again every 100 ms with the same number until the mouse buttons and Shift are
        // released; a newer change makes this chain end at the check above.
        QTimer::singleShot(
            100, this, [this, editor, seq] { finalize_live_color_selection_capture(editor, seq); });
        return;
    }
    if (editor->textCursor().hasSelection()) {
        capture_selection_for_live_color_preview_now(editor);
    } else {
        // A plain click or cursor move does not forget a range captured earlier: its mark is set
        // again, and further colours still go to it.
        set_extraselections_with_live_color_preview(editor, std::nullopt);
    }
}

void ColorPreview::merge_color(QTextEdit* editor, int start, int end,
                               const QTextCharFormat& format) {
    QTextDocument* doc = editor->document();
    const int last = doc->characterCount() - 1;
    QTextCursor cursor(doc);
    cursor.setPosition(std::clamp(start, 0, last));
    cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
    // availableUndoSteps counts recorded commands; an undo takes back a whole
    // edit block. Moving through the dialog's colours is one block, as long as
    // nothing else was recorded in between.
    const int before = doc->availableUndoSteps();
    // Example: the first colour is recorded from depth 4 to 5, giving a count of 1 and a stored
    // depth of 5. The next colour finds depth 5 and joins that block. Had something else been
    // recorded meanwhile, the depth would differ and a new block would begin. The default of -1
    // matches no real depth.
    const bool join = session->undo_counts.value(doc) > 0 &&
                      session->undo_depth_after_change.value(doc, -1) == before;
    if (join) {
        cursor.joinPreviousEditBlock();
    } else {
        cursor.beginEditBlock();
    }
    cursor.mergeCharFormat(format);
    cursor.endEditBlock();
    const int after = doc->availableUndoSteps();
    // A joined change belongs to a block already counted, and one that recorded nothing has no
    // block of its own. Counting either would make Cancel undo a step from before the session.
    if (!join && after > before) {
        session->undo_counts[doc] += 1;
    }
    if (after > before || join) {
        session->undo_depth_after_change[doc] = after;
    }
}

void ColorPreview::apply_live_color(const QString& kind, const QColor& color) {
    // Colours that arrive after the session has ended, or from a dialog of the other kind, are
    // dropped here.
    if (!color.isValid() || !session || session->kind != kind) {
        return;
    }
    QTextEdit* editor = editors_->active_editor();
    if (!editor) {
        return;
    }
    QTextCharFormat format;
    if (is_foreground(kind)) {
        format.setForeground(color);
    } else {
        format.setBackground(color);
    }
    // A captured range comes before the cursor's current selection. A selection not yet captured
    // is coloured first and then captured, so the next colour takes the first branch. With
    // neither, the colour applies to text typed from now on.
    if (session->selection_ranges.contains(editor)) {
        const auto range = session->selection_ranges.value(editor);
        merge_color(editor, range.first, range.second, format);
        collapse_to(editor, range.second);
        set_extraselections_with_live_color_preview(editor, std::nullopt);
    } else if (editor->textCursor().hasSelection()) {
        const QTextCursor cursor = editor->textCursor();
        merge_color(editor, cursor.selectionStart(), cursor.selectionEnd(), format);
        capture_selection_for_live_color_preview_now(editor);
    } else {
        // Stored once per editor, so Cancel returns to the colour from before the session and not
        // to the previous one tried. An invalid colour stands for no brush.
        if (!session->typing_before.contains(editor)) {
            const QBrush brush = is_foreground(kind) ? editor->currentCharFormat().foreground()
                                                     : editor->currentCharFormat().background();
            session->typing_before.insert(editor,
                                          brush.style() == Qt::NoBrush ? QColor() : brush.color());
        }
        if (is_foreground(kind)) {
            editor->setTextColor(color);
        } else {
            editor->setTextBackgroundColor(color);
        }
    }
    // The accepted handler compares the dialog's colour with this one, so OK does not apply the
    // same colour twice.
    session->applied = color;
    if (editors_->is_twin(editor)) {
        editors_->mirror_edit_window_to_html_edit(QStringLiteral("live_color"));
    }
}

void ColorPreview::end_session() {
    if (!session) {
        return;
    }
    for (const auto& c : session->selection_changed_connections) {
        disconnect(c);
    }
    session->selection_ranges.clear();
    // The session must be gone before the selections are set again: with a range still stored, the
    // preview mark would be added back instead of removed.
    session.reset();
    for (QTextEdit* editor : editors()) {
        set_extraselections_with_live_color_preview(editor, std::nullopt);
    }
}

void ColorPreview::finish_live_color_session() {
    if (session) {
        log(QStringLiteral("[UI] Live color kept"));
    }
    // The colours are already in the document, so keeping them needs no further edit.
    end_session();
}

void ColorPreview::cancel_live_color_session() {
    if (!session) {
        return;
    }
    const bool foreground = is_foreground(session->kind);
    for (QTextEdit* editor : editors()) {
        QTextDocument* doc = editor->document();
        // Undo steps are counted per document, and each counted edit block takes one undo. A
        // document the session did not change has count 0 and is left alone.
        const int count = session->undo_counts.value(doc);
        for (int i = 0; i < count; ++i) {
            doc->undo();
        }
        if (count > 0 && editors_->is_twin(editor)) {
            editors_->mirror_edit_window_to_html_edit(QStringLiteral("live_color_cancel"));
        }
    }
    // A typing colour set without a selection is not part of undo_counts, so it is put back by
    // hand. An invalid stored colour means there was none, and the property is cleared rather than
    // set to an invalid colour.
    for (auto it = session->typing_before.constBegin(); it != session->typing_before.constEnd();
         ++it) {
        QTextEdit* editor = it.key();
        QTextCharFormat format = editor->currentCharFormat();
        if (foreground) {
            it.value().isValid() ? format.setForeground(it.value()) : format.clearForeground();
        } else {
            it.value().isValid() ? format.setBackground(it.value()) : format.clearBackground();
        }
        editor->setCurrentCharFormat(format);
        if (editors_->is_twin(editor)) {
            editors_->mirror_edit_window_to_html_edit(QStringLiteral("live_color_cancel"));
        }
    }
    log(QStringLiteral("[UI] Live color cancelled"));
    end_session();
}

QList<QTextEdit::ExtraSelection> ColorPreview::strip_live_color_preview_extraselections(
    const QList<QTextEdit::ExtraSelection>& selections) {
    QList<QTextEdit::ExtraSelection> kept;
    for (const auto& s : selections) {
        // intProperty gives 0 where the property is absent, so selections from other sources are
        // kept.
        if (s.format.intProperty(LIVE_COLOR_PREVIEW_PROPERTY) != 1) {
            kept << s;
        }
    }
    return kept;
}

QTextEdit::ExtraSelection ColorPreview::make_live_color_preview_extraselection(QTextEdit* editor,
                                                                               int start, int end) {
    QTextEdit::ExtraSelection mark;
    const int last = editor->document()->characterCount() - 1;
    mark.cursor = QTextCursor(editor->document());
    mark.cursor.setPosition(std::clamp(start, 0, last));
    mark.cursor.setPosition(std::clamp(end, 0, last), QTextCursor::KeepAnchor);
    // An underline leaves both the text colour and the highlight below it visible.
    mark.format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    mark.format.setUnderlineColor(QColor(0, 0, 0, 160));
    mark.format.setProperty(LIVE_COLOR_PREVIEW_PROPERTY, 1);
    return mark;
}

void ColorPreview::set_extraselections_with_live_color_preview(
    QTextEdit* editor, const std::optional<QList<QTextEdit::ExtraSelection>>& base_selections) {
    if (!editor) {
        return;
    }
    // Old marks are taken out first, so repeated calls leave at most one. With nullopt the
    // editor's other selections stay; an empty list removes them and keeps just the mark, if there
    // is one.
    QList<QTextEdit::ExtraSelection> selections = strip_live_color_preview_extraselections(
        base_selections ? *base_selections : editor->extraSelections());
    if (session && session->selection_ranges.contains(editor)) {
        const auto range = session->selection_ranges.value(editor);
        selections << make_live_color_preview_extraselection(editor, range.first, range.second);
    }
    editor->setExtraSelections(selections);
    editor->viewport()->update();
}

} // namespace qv
