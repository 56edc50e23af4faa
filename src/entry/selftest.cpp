/*
 * Runs three checks inside one QApplication and turns their results into printed lines and an exit
 * status. Each check builds its own documents, windows or editors and returns an empty string on
 * success, or the reason at the first mismatch. The runner calls them in table order and carries
 * on after a failure, so one run reports on all of them. The marker check also swaps the program's
 * monotonic clock for its own, which is shared state that it puts back before returning.
 */
#include "entry/selftest.h"

#include "app/clock.h"
#include "app/log.h"
#include "presidentials/presidential_marker_manager.h"

#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cstdio>
#include <functional>
#include <vector>

namespace qv {

namespace {

struct Check {
    const char* name;
    std::function<QString()> run; // empty text = passed, else the failure
};

// Writes one document out with toHtml(), reads it into a second and compares the two. The accented
// letter and the ampersand test the text, while weight and paragraph count test what a plain-text
// comparison would miss.
QString check_html_round_trip() {
    QTextDocument doc;
    doc.setHtml(
        QStringLiteral("<p>Plain <b>bold</b> <i>italic</i> &amp; caf\u00e9</p><p>Second</p>"));
    QTextDocument again;
    again.setHtml(doc.toHtml());
    if (again.toPlainText() != doc.toPlainText()) {
        return QStringLiteral("text changed: '%1'").arg(again.toPlainText());
    }
    QTextCursor cursor(&again);
    // QTextCursor::charFormat() describes the character before the cursor. "bold" starts at 6, so
    // position 7 reports its "b"; position 6 would report the space before it, which is not bold.
    cursor.setPosition(again.toPlainText().indexOf(QStringLiteral("bold")) + 1);
    if (cursor.charFormat().fontWeight() <= QFont::Normal) {
        return QStringLiteral("bold lost");
    }
    if (again.blockCount() != 2) {
        return QStringLiteral("paragraphs: %1").arg(again.blockCount());
    }
    return QString();
}

// The font-size list offers the sizes the editor applies, and shows the
// sample script's 24 pt after start-up.
QString check_toolbar_font_sizes() {
    TeleprompterApp window;
    QComboBox* combo = window.toolbar() ? window.toolbar()->font_size_combo : nullptr;
    if (!combo) {
        return QStringLiteral("no font-size list");
    }
    const QList<int> expected{11, 12, 14, 16, 18, 20, 24, 28, 30, 32, 36, 40, 48, 60, 72};
    // Row 0 is "Mixed", so the 15 sizes make 16 rows and size i sits at row i + 1: 11 is in row 1
    // as "11 pt".
    if (combo->count() != expected.size() + 1 || combo->itemText(0) != QLatin1String("Mixed")) {
        return QStringLiteral("list has %1 items").arg(combo->count());
    }
    for (int i = 0; i < expected.size(); ++i) {
        if (combo->itemData(i + 1).toDouble() != expected[i] ||
            combo->itemText(i + 1) != QStringLiteral("%1 pt").arg(expected[i])) {
            return QStringLiteral("item %1 is '%2'").arg(i + 1).arg(combo->itemText(i + 1));
        }
    }
    if (combo->currentData().toDouble() != 24.0) {
        return QStringLiteral("shows '%1' for the sample script").arg(combo->currentText());
    }
    return QString();
}

// A stand marker is placed, follows an edit before it, and fires once the
// reading line has passed it for the settling time.
QString check_presidential_markers() {
    QStringList lines;
    for (int i = 0; i < 20; ++i) {
        lines << QStringLiteral("Self-test line %1").arg(i);
    }
    QTextEdit edit;
    QTextEdit prompt;
    for (QTextEdit* e : {&edit, &prompt}) {
        e->resize(400, 300);
        e->setPlainText(lines.join(QLatin1Char('\n')));
        // Laid out like a shown editor, without appearing on screen.
        e->setAttribute(Qt::WA_DontShowOnScreen);
        e->show();
    }
    PresidentialMarkerManager manager(&edit);
    const Preset preset = manager.presets.create_preset(
        QStringLiteral("Self-test"), QMap<int, int>{{1, 5}}, PRESET_STYLE_POOL.at(0));
    manager.presets.presets.append(preset);
    // Each of the first lines has 16 characters plus a paragraph separator, so block 3 starts at 3
    // * 17 = 51.
    const int start = edit.document()->findBlockByNumber(3).position();
    if (!manager.add_marker_at(start, preset.preset_id, UndoMode::None).second) {
        return QStringLiteral("marker not added");
    }
    QTextCursor cursor(edit.document());
    // A new cursor stands at position 0, so these 6 characters go in before the marker and must
    // move it from 51 to 57.
    cursor.insertText(QStringLiteral("Hello "));
    // The prompt gets the edited text too, so that its positions match the editor's when the ticks
    // look for the marker.
    prompt.setPlainText(edit.toPlainText());
    if (manager.markers.at(0).pos != start + 6) {
        return QStringLiteral("marker at %1 after an edit, expected %2")
            .arg(manager.markers.at(0).pos)
            .arg(start + 6);
    }
    double now = 100.0;
    // The clock reads the local `now` by reference, so the check can pass time without sleeping.
    // It must be replaced before this function returns.
    set_monotonic_clock([&now] { return now; });
    int fired = 0;
    QObject::connect(&manager, &PresidentialMarkerManager::marker_fired, [&fired] { ++fired; });
    // Block 5 lies two lines below the marker's block 3, so the reading line is already past the
    // marker.
    QTextCursor at(prompt.document()->findBlockByNumber(5));
    const int y = prompt.cursorRect(at).center().y();
    manager.on_autoscroll_tick_at(&prompt, y);
    const int before = fired;
    now += 0.15;
    // The first tick, at 100.0, must fire nothing. The two at 100.15 must fire once between them,
    // so a marker that fired on both would fail the check.
    manager.on_autoscroll_tick_at(&prompt, y);
    manager.on_autoscroll_tick_at(&prompt, y);
    set_monotonic_clock({});
    if (before != 0 || fired != 1) {
        return QStringLiteral("fired %1 times before settling and %2 after").arg(before).arg(fired);
    }
    return QString();
}

} // namespace

int run_selftest(int argc, char** argv) {
    QApplication app(argc, argv);
    // The self-test never touches the user's settings.
    QTemporaryDir settings_dir;
    // Changing the path does not affect QSettings objects that already exist, so this comes before
    // any check builds a window.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    const std::vector<Check> checks = {
        {"html_round_trip", check_html_round_trip},
        {"toolbar_font_sizes", check_toolbar_font_sizes},
        {"presidential_markers", check_presidential_markers},
    };
    int failed = 0;
    for (const Check& check : checks) {
        QString failure;
        // A thrown std::exception counts as that check's failure, and the remaining checks still
        // run.
        try {
            failure = check.run();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (failure.isEmpty()) {
            std::printf("SELFTEST %s: ok\n", check.name);
        } else {
            ++failed;
            std::printf("SELFTEST %s: FAILED: %s\n", check.name, failure.toUtf8().constData());
        }
    }
    // With one failure among the three this prints "2 passed, 1 failed" and the status is 1.
    std::printf("%d passed, %d failed\n", int(checks.size()) - failed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace qv
