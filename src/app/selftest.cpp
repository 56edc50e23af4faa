/*
 * Runs a short table of named checks inside a real QApplication and prints one line for each, then
 * a total. A check is a function that returns an empty text when it passes and the reason when it
 * does not, so adding one means writing such a function and listing it in the table. The process
 * status comes from the number of failures.
 */
#include "app/selftest.h"

#include "app/log.h"

#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"

#include <QApplication>
#include <QComboBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>
#include <functional>
#include <vector>

namespace qv {

namespace {

struct Check {
    const char* name;
    std::function<QString()> run; // empty text = passed, else the failure
};

// Takes a sample through setHtml, toHtml and setHtml again, then compares the second document with
// the first: plain text (with an entity and an accented letter), the bold weight and the paragraph
// count.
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
    // A cursor's charFormat describes the character before it, so the position is one past the "b"
    // of "bold"; without the +1 it would report the blank in front.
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
    // Entry 0 is "Mixed", so the list is one longer than the sizes and size i sits at item i + 1:
    // 11 pt is item 1 and 72 pt item 15.
    if (combo->count() != expected.size() + 1 || combo->itemText(0) != QLatin1String("Mixed")) {
        return QStringLiteral("list has %1 items").arg(combo->count());
    }
    for (int i = 0; i < expected.size(); ++i) {
        // The number stored with the item and the text shown are checked separately, since either
        // could be wrong alone.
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

} // namespace

int run_selftest(int argc, char** argv) {
    // Qt needs the application object before any widget or font, and the toolbar check builds a
    // whole main window.
    QApplication app(argc, argv);
    // The self-test never touches the user's settings.
    QTemporaryDir settings_dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings_dir.path());
    const std::vector<Check> checks = {
        {"html_round_trip", check_html_round_trip},
        {"toolbar_font_sizes", check_toolbar_font_sizes},
    };
    int failed = 0;
    for (const Check& check : checks) {
        QString failure;
        // A standard exception becomes the failure text of its check, so the checks after it still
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
    std::printf("%d passed, %d failed\n", int(checks.size()) - failed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace qv
