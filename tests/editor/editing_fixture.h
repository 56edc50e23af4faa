/*
 * Sets up a live text editor with its marks, clipboard and undo history joined together, so that
 * tests can act on it through key presses and cursor moves. The constructor does all the wiring:
 * each manager is built on the same editor, then registered with the editor and with the
 * clipboard, and the undo history is attached last. Tests then change the text with the select and
 * press helpers and compare the result through the list helpers, which copy the managers' current
 * state into plain pairs.
 */
#pragma once

#include "bookmarks/bookmark_manager.h"
#include "clipboard/editor_clipboard.h"
#include "cues/cue_marker_manager.h"
#include "editor/custom_text_edit.h"
#include "markers/marker_undo_manager.h"
#include "presidentials/presidential_marker_manager.h"
#include "support/temp_settings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QSignalSpy>
#include <QTextCursor>
#include <QtTest>

namespace qvtest {

// Fixed ids, so a test can compare the second half of a marker_list() pair with a constant.
inline const QString PRESET_A = QStringLiteral("aaaaaaaa-1111-4111-8111-111111111111");
inline const QString PRESET_B = QStringLiteral("bbbbbbbb-2222-4222-8222-222222222222");

// The script editor as the window wires it, without the window: bookmarks,
// stand markers with two presets, cues, and the one undo history over them, with
// Undo and Redo actions whose enabling it drives.
struct EditingFixture {
    TempSettings settings;
    qv::CustomTextEdit edit;
    qv::BookmarkManager* bookmarks = nullptr;
    qv::PresidentialMarkerManager* markers = nullptr;
    qv::CueMarkerManager* cues = nullptr;
    qv::EditorClipboard* clipboard = nullptr;
    // Declared after edit, so it is destroyed before the editor it was given a pointer to.
    std::unique_ptr<qv::MarkerUndoManager> undo;
    QAction undo_action{QStringLiteral("Undo"), nullptr};
    QAction redo_action{QStringLiteral("Redo"), nullptr};

    explicit EditingFixture(const QString& text) {
        edit.resize(600, 400);
        // The text goes in before any manager or the undo history exists, so none of them sees
        // this load as an edit.
        edit.setPlainText(text);
        bookmarks = new qv::BookmarkManager(&edit);
        edit.add_marks(bookmarks);
        clipboard = new qv::EditorClipboard(&edit);
        clipboard->bookmarks = bookmarks;
        edit.set_clipboard(clipboard);
        markers = new qv::PresidentialMarkerManager(&edit);
        markers->presets.presets = {
            markers->presets.create_preset(QStringLiteral("Intro"), QMap<int, int>{{1, 10}, {2, 4}},
                                           qv::PRESET_STYLE_POOL.at(0), PRESET_A),
            markers->presets.create_preset(QStringLiteral("Speech"), QMap<int, int>{{1, 12}},
                                           qv::PRESET_STYLE_POOL.at(1), PRESET_B)};
        edit.add_marks(markers);
        clipboard->markers = markers;
        cues = new qv::CueMarkerManager(&edit);
        cues->set_known_targets({QStringLiteral("Lights"), QStringLiteral("Recorder")});
        edit.add_marks(cues);
        clipboard->cues = cues;
        // Bookmarks and markers join the history through its constructor, cues through add_marks,
        // so all three must exist by now.
        undo = std::make_unique<qv::MarkerUndoManager>(&edit, bookmarks, markers);
        undo->add_marks(cues);
        undo->set_actions(&undo_action, &redo_action);
        edit.set_undo_manager(undo.get());
        clipboard->undo = undo.get();
        edit.show();
    }

    QString text() const { return edit.toPlainText(); }
    // (position, name) of every bookmark, in order.
    QList<QPair<int, QString>> bookmark_list() const {
        QList<QPair<int, QString>> out;
        for (const qv::Bookmark& b : bookmarks->bookmarks) {
            out << qMakePair(b.position, b.name);
        }
        return out;
    }
    QList<QPair<int, QString>> marker_list() const {
        QList<QPair<int, QString>> out;
        for (const qv::PresidentialMarker& m : markers->markers) {
            out << qMakePair(m.pos, m.preset_id);
        }
        return out;
    }
    // (position, "name>target") of every cue, in order.
    QList<QPair<int, QString>> cue_list() const {
        QList<QPair<int, QString>> out;
        for (const qv::CueMarker& c : cues->cues()) {
            // A cue at 5 named "Go" with target "Lights" is listed as (5, "Go>Lights").
            out << qMakePair(c.pos, c.name + QLatin1Char('>') + c.target);
        }
        return out;
    }
    void select(int start, int end) {
        QTextCursor c = edit.textCursor();
        // This moves anchor and cursor together; the next call moves only the cursor. So select(5,
        // 2) selects 2 to 5 with the cursor at 2.
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        edit.setTextCursor(c);
    }
    void place_cursor(int pos) { select(pos, pos); }
    // Ctrl+V; a paste with markers finishes them after the event that
    // pasted, which this waits for.
    bool press_paste(bool with_markers) {
        QSignalSpy finished(clipboard, &qv::EditorClipboard::paste_finalised);
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        // wait() counts only signals that arrive after it starts, so it relies on the paste
        // finishing after the key event. Without markers the result is true at once and says
        // nothing about the paste.
        return !with_markers || finished.wait(5000);
    }
    // Ctrl+Z / Ctrl+Shift+Z through the editor's keys.
    void press_undo() { QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier); }
    void press_redo() {
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }
};

} // namespace qvtest
