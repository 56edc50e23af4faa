// The prompt at rest, pixel for pixel, against pictures kept with the
// tests: the painting may get faster, what the speaker reads may not change.
// The pictures were made with the program as it was before the flipped
// prompt was drawn from strips mirrored once. QV_WRITE_PROMPT_REFERENCES=DIR
// writes new ones there instead of comparing (after a change meant to be
// seen). A machine whose fonts draw the prompt in another family skips.
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "prompt/display_manager.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/prompt_state.h"
#include "support/image_difference.h"
#include "support/temp_settings.h"

#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QScrollBar>
#include <QtTest>

using namespace qv;

namespace {

QString reference_dir() {
    return qEnvironmentVariable("QV_SOURCE_DIR") + QStringLiteral("/tests/prompt/reference");
}

} // namespace

class TestPromptPixels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prompt_at_rest_matches_its_picture_data();
    void prompt_at_rest_matches_its_picture();
};

void TestPromptPixels::prompt_at_rest_matches_its_picture_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("flipped");
    QTest::addColumn<int>("scroll");
    QTest::newRow("100%") << 100 << false << 0;
    QTest::newRow("100%, flipped") << 100 << true << 0;
    QTest::newRow("400%, scrolled") << 400 << false << 1333;
    QTest::newRow("400%, scrolled, flipped") << 400 << true << 1333;
}

void TestPromptPixels::prompt_at_rest_matches_its_picture() {
    QFETCH(int, zoom);
    QFETCH(bool, flipped);
    QFETCH(int, scroll);
    qvtest::TempSettings temp;
    TeleprompterApp app;
    app.show();
    // The queued start-up placement runs before the prompt is sized.
    QTRY_VERIFY(app.displays()->prompt_placed());
    PromptWindow* window = app.prompt_window();
    window->resize(800, 600);
    QStringList paragraphs;
    for (int i = 0; i < 60; ++i) {
        paragraphs << QStringLiteral("Paragraph %1 of the evening news, read at an even pace: "
                                     "quick brown foxes jump over lazy dogs.")
                          .arg(i);
    }
    app.html_edit()->setPlainText(paragraphs.join('\n'));
    app.prompt_sync()->update_prompt_html();
    app.prompt_sync()->update_zoom_from_spin(zoom);
    app.state()->set_flips({flipped, flipped});
    app.state()->set_on_external(flipped);
    QScrollBar* bar = window->current_edit->verticalScrollBar();
    QVERIFY(bar->maximum() >= scroll);
    bar->setValue(scroll);
    QWidget* viewport = window->current_edit->viewport();
    const QImage shot =
        window->grab(QRect(viewport->mapTo(window, QPoint(0, 0)), viewport->size()))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QString font = QFontInfo(window->current_edit->document()->defaultFont()).family();
    const QString name = QStringLiteral("prompt_%1%2.png")
                             .arg(zoom)
                             .arg(flipped ? QStringLiteral("_flipped") : QString());

    const QString write_to = qEnvironmentVariable("QV_WRITE_PROMPT_REFERENCES");
    if (!write_to.isEmpty()) {
        QVERIFY(shot.save(write_to + QLatin1Char('/') + name));
        QFile fonts(write_to + QStringLiteral("/font.txt"));
        QVERIFY(fonts.open(QIODevice::WriteOnly | QIODevice::Truncate));
        fonts.write(font.toUtf8());
        return;
    }
    QFile fonts(reference_dir() + QStringLiteral("/font.txt"));
    QVERIFY(fonts.open(QIODevice::ReadOnly));
    const QString reference_font = QString::fromUtf8(fonts.readAll()).trimmed();
    if (reference_font != font) {
        QSKIP(qPrintable(QStringLiteral("the pictures were drawn with %1; this machine draws "
                                        "the prompt with %2")
                             .arg(reference_font, font)));
    }
    const QImage expected(reference_dir() + QLatin1Char('/') + name);
    QVERIFY2(!expected.isNull(), qPrintable(name));
    const QString diff = qvtest::image_difference(shot, expected);
    if (!diff.isEmpty()) {
        shot.save(QDir::temp().filePath(name));
    }
    QVERIFY2(diff.isEmpty(), qPrintable(name + QStringLiteral(": ") + diff + QStringLiteral(
                                                 " (this run's picture is in the temp folder)")));
}

QTEST_MAIN(TestPromptPixels)
#include "test_prompt_pixels.moc"
