// Opening a script file: a short one's prompt is rebuilt within the open; a
// long one's (hundreds of thousands of characters) on a later turn of the
// event loop, so the editor's parse and the prompt's layout never hold the
// interface in one piece. Either way the prompt shows the new script from
// its top, then at the place the file keeps.
#include "document_recorder.h"

#include "documents/document_opener.h"
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "support/temp_settings.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;
using namespace qvtest;

namespace {

QString script_html(int chars, const QString& words) {
    QString html;
    int made = 0;
    for (int line = 0; made < chars; ++line) {
        const QString text = QStringLiteral("Line %1: %2").arg(line).arg(words);
        html += QStringLiteral("<p>") + text + QStringLiteral("</p>");
        made += text.size() + 1;
    }
    return html;
}

} // namespace

class TestOpenLongScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prompt_follows_the_opened_script_data();
    void prompt_follows_the_opened_script();
};

void TestOpenLongScript::prompt_follows_the_opened_script_data() {
    QTest::addColumn<int>("chars");
    QTest::addColumn<bool>("rebuilt_within_the_open");
    QTest::newRow("short script") << 20'000 << true;
    QTest::newRow("long script") << 260'000 << false;
}

void TestOpenLongScript::prompt_follows_the_opened_script() {
    QFETCH(int, chars);
    QFETCH(bool, rebuilt_within_the_open);
    TempSettings settings;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("next show.qvlith"));
    QString text;
    {
        TeleprompterApp writer;
        Recorder rec;
        rec.install(writer.document_commands());
        writer.html_edit()->setHtml(
            script_html(chars, QStringLiteral("the next show's words, read at an even pace.")));
        text = writer.html_edit()->toPlainText();
        writer.document_commands()->save_format = QStringLiteral("qvlith");
        QVERIFY(save(writer.document_commands(), path));
    }

    TeleprompterApp app;
    Recorder rec;
    rec.install(app.document_commands());
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QTRY_VERIFY(app.prompt_window()->isVisible());
    // The prompt reads well into the script shown before.
    app.html_edit()->setHtml(script_html(60'000, QStringLiteral("the last show's words.")));
    app.prompt_sync()->update_prompt_html();
    QScrollBar* bar = app.prompt_window()->current_edit->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);

    QSignalSpy rebuilt(app.prompt_sync(), &PromptSync::rebuilt);
    app.document_opener()->open_file(path);
    QCOMPARE(app.html_edit()->toPlainText(), text);
    QCOMPARE(rebuilt.count() > 0, rebuilt_within_the_open);
    if (!rebuilt_within_the_open) {
        // Still the old script on the prompt until the next turns.
        QVERIFY(app.prompt_window()->current_edit->toPlainText() != text);
    }
    QTRY_VERIFY_WITH_TIMEOUT(rebuilt.count() > 0, 20000);
    NonScrollableTextEdit* view = app.prompt_window()->current_edit;
    QCOMPARE(view->toPlainText(), text);
    // From its top: nothing of where the old script was read carries over.
    QCOMPARE(app.prompt_sync()->last_placement(), QStringLiteral("opened"));
    QVERIFY2(rec.boxes.isEmpty(), qPrintable(rec.boxes.join('\n')));
}

QTEST_MAIN(TestOpenLongScript)
#include "test_open_long_script.moc"
