/*
 * Checks that the words at the prompt's reading line stay there when the window is resized or the
 * formatting changes, that the last words can be scrolled up to that line, and that the start of
 * the script keeps its place at the top. The Prompt fixture starts the program on temporary
 * settings, fills the editor with numbered paragraphs and builds the prompt from them at once.
 * Most tests pick a character position, scroll its line to the reading line, make a change and
 * then measure the same position again in viewport pixels.
 */
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "prompt/resizable_rect.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QtTest>

using namespace qv;

namespace {

// Numbered paragraphs of about 800 characters each, like a pasted script.
QString numbered_script(int paragraphs, const QString& tail = QString()) {
    QStringList out;
    for (int i = 1; i <= paragraphs; ++i) {
        // Zeros in front and the full stop make this opening unique: "Paragraph 097." occurs once,
        // because the sentences below write a lowercase "paragraph 97" with no full stop after the
        // number.
        QString text = QStringLiteral("Paragraph %1.").arg(i, 3, 10, QLatin1Char('0'));
        while (text.size() < 800) {
            text += QStringLiteral(
                        " The speaker reads line after line of paragraph %1 at an even pace.")
                        .arg(i);
        }
        out << text;
    }
    // The tail is added without a newline of its own, so a tail of three newlines gives three
    // empty paragraphs after the last text.
    return out.join(QLatin1Char('\n')) + tail;
}

// The members' order matters: the temporary settings exist before the program is built and are
// destroyed after it.
struct Prompt {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    explicit Prompt(bool eyeline, const QString& script = numbered_script(125)) {
        app.show();
        QTest::qWait(20);
        Eyeline focus = app.state()->eyeline();
        focus.focus = eyeline;
        app.state()->set_eyeline(focus);
        app.prompt_window()->set_eyeline_focus(eyeline, -1, -1, -1, -1, QString(), 255);
        resize(QSize(640, 540));
        app.html_edit()->setPlainText(script);
        // Setting the text schedules a rebuild of the prompt. It is cancelled and the rebuild done
        // directly, so that no late one moves the view in the middle of a test.
        app.prompt_sync()->cancel_scheduled_update();
        app.prompt_sync()->update_prompt_html();
    }
    PromptWindow* window() const { return app.prompt_window(); }
    NonScrollableTextEdit* view() const { return app.prompt_window()->current_edit; }
    QScrollBar* bar() const { return view()->verticalScrollBar(); }
    int reading_y() const { return window()->reading_line_y(view()); }
    void resize(const QSize& size) {
        window()->resize(size);
        // Waits in the event loop until the layout has followed the window. It also requires the
        // viewport to fill the whole window. On a timeout the macro returns from this helper,
        // while the calling test runs on with the failure recorded.
        QTRY_COMPARE(view()->viewport()->size(), size);
    }
    // Viewport rectangle of the laid-out line holding pos.
    QRect line_rect(int pos) const {
        const QTextBlock block = view()->document()->findBlock(pos);
        // Called for its side effect, with the result dropped: it makes the layout reach this
        // block, so that the lines read next exist even far down a long document.
        view()->document()->documentLayout()->blockBoundingRect(block);
        const QTextLine line = block.layout()->lineForTextPosition(pos - block.position());
        const int top = qRound(block.layout()->position().y() + line.y()) - bar()->value();
        return QRect(0, top, view()->viewport()->width(), qRound(line.height()));
    }
    // Scrolls so that the middle of the line holding pos is at the reading line.
    void put_at_reading_line(int pos) {
        const QRect r = line_rect(pos);
        // With the line's centre at 400, the reading line at 162 and the bar at 1000, the bar goes
        // to 1238 and the line moves up by 238. The bar clamps its value, so pos needs enough
        // script above and below it.
        bar()->setValue(bar()->value() + r.center().y() - reading_y());
    }
};

} // namespace

// Qt Test pairs the slots by name: X_data fills the table and X then runs once for each row.
// Renaming one of a pair means renaming the other.
class TestPromptReadingLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void resize_keeps_words_at_reading_line_data();
    void resize_keeps_words_at_reading_line();
    void end_reaches_reading_line_data();
    void end_reaches_reading_line();
    void start_keeps_its_place();
    void format_changes_keep_words_at_reading_line_data();
    void format_changes_keep_words_at_reading_line();
};

void TestPromptReadingLine::resize_keeps_words_at_reading_line_data() {
    QTest::addColumn<bool>("eyeline");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::newRow("wider") << true << false << QList<QSize>{{760, 540}};
    QTest::newRow("narrower and lower") << true << false << QList<QSize>{{480, 400}};
    QTest::newRow("large") << true << false << QList<QSize>{{1280, 1000}};
    QTest::newRow("taller only") << true << false << QList<QSize>{{640, 900}};
    // The view is checked after each step, and the last size is the starting one, so small shifts
    // that add up over many resizes show here.
    QTest::newRow("a drag through many sizes")
        << true << false
        << QList<QSize>{{660, 545},  {700, 560},   {740, 580}, {800, 620}, {900, 700},
                        {1100, 850}, {1280, 1000}, {900, 480}, {500, 300}, {640, 540}};
    QTest::newRow("linked: the editor follows")
        << true << true << QList<QSize>{{760, 540}, {1280, 1000}};
    QTest::newRow("no eyeline: line 30 % down")
        << false << false << QList<QSize>{{760, 540}, {1280, 1000}, {480, 400}};
}

void TestPromptReadingLine::resize_keeps_words_at_reading_line() {
    QFETCH(bool, eyeline);
    QFETCH(bool, linked);
    QFETCH(QList<QSize>, sizes);
    Prompt p(eyeline);
    if (linked) {
        p.app.prompt_sync()->on_lock_toggled(true);
    }
    // The index in the plain text also serves as a position in the document, since each paragraph
    // break counts as one character in both.
    const int pos = p.view()->toPlainText().indexOf(QStringLiteral("Paragraph 097."));
    QVERIFY(pos > 0);
    p.put_at_reading_line(pos);
    QVERIFY(p.line_rect(pos).contains(QPoint(10, p.reading_y())));
    for (const QSize& size : sizes) {
        p.resize(size);
        const QRect line = p.line_rect(pos);
        // Only the line has to stay, not its exact pixel: a new width wraps the paragraph
        // differently, so pos may sit anywhere along its line.
        QVERIFY2(line.top() <= p.reading_y() && p.reading_y() <= line.bottom(),
                 qPrintable(QStringLiteral("%1x%2: line %3..%4, reading line %5")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(line.top())
                                .arg(line.bottom())
                                .arg(p.reading_y())));
        // Block numbers start at 0, so paragraph 097 is block 96.
        QCOMPARE(p.view()->document()->findBlock(p.window()->reading_position()).blockNumber(), 96);
        if (linked) {
            QCOMPARE(TeleprompterApp::get_top_visible_block_number(p.app.html_edit()),
                     TeleprompterApp::get_top_visible_block_number(p.view()));
        }
    }
}

void TestPromptReadingLine::end_reaches_reading_line_data() {
    QTest::addColumn<bool>("eyeline");
    QTest::addColumn<double>("marker_percent"); // 100 = top, 0 = bottom
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QSize>("size");
    QTest::newRow("play marker in the middle") << true << 50.0 << QString() << QSize(640, 540);
    QTest::newRow("play marker low") << true << 20.0 << QString() << QSize(640, 540);
    QTest::newRow("play marker high, large window")
        << true << 85.0 << QString() << QSize(1280, 1000);
    QTest::newRow("no eyeline") << false << 50.0 << QString() << QSize(640, 540);
    QTest::newRow("empty paragraphs at the end")
        << true << 50.0 << QStringLiteral("\n\n\n") << QSize(640, 540);
}

void TestPromptReadingLine::end_reaches_reading_line() {
    QFETCH(bool, eyeline);
    QFETCH(double, marker_percent);
    QFETCH(QString, tail);
    QFETCH(QSize, size);
    Prompt p(eyeline, numbered_script(30, tail));
    Eyeline marker = p.app.state()->eyeline();
    marker.y_slider_value = marker_percent;
    p.app.state()->set_eyeline(marker);
    // Applies the marker height just stored in the state to the window, before the resize puts the
    // same height to the test at another size.
    p.app.update_eyeline_on_resize();
    p.resize(size);
    p.bar()->setValue(p.bar()->maximum());
    // The last words end at the reading line: neither short of it nor past it.
    const int last = p.view()->toPlainText().lastIndexOf(QStringLiteral("even pace."));
    QVERIFY(last > 0);
    const QRect line = p.line_rect(last);
    // QRect's bottom() is the last row inside, hence the + 1: a top of 200 and a height of 40 give
    // a bottom of 239 and an edge at 240. Two pixels are allowed because top and height are
    // rounded separately.
    QVERIFY2(std::abs(line.bottom() + 1 - p.reading_y()) <= 2,
             qPrintable(QStringLiteral("last line ends at %1, reading line at %2")
                            .arg(line.bottom() + 1)
                            .arg(p.reading_y())));
    if (eyeline) {
        const QRect region = p.window()->eyeline_rect->geometry();
        QCOMPARE(p.reading_y(), region.y() + region.height() / 2);
    } else {
        // Without the eyeline the reading line depends on the height alone: 540 gives 162.
        QCOMPARE(p.reading_y(), int(size.height() * 0.3));
    }
}

void TestPromptReadingLine::start_keeps_its_place() {
    Prompt p(true, numbered_script(30));
    p.bar()->setValue(0);
    // The extra scroll room exists at the end only. At the start the range still begins at 0, with
    // no gap above the first line.
    QCOMPARE(p.bar()->minimum(), 0);
    // The first line sits right under the document's top margin.
    QCOMPARE(p.line_rect(0).top(),
             qRound(p.view()->document()->rootFrame()->frameFormat().topMargin()));
}

void TestPromptReadingLine::format_changes_keep_words_at_reading_line_data() {
    // The change column is the key that the test compares in its if chain; a key not listed there
    // ends up in the font size branch.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("on_external");
    QTest::newRow("left margin 122 to 31") << QStringLiteral("left margin") << false;
    QTest::newRow("right margin 0 to 150") << QStringLiteral("right margin") << false;
    QTest::newRow("both flips on the external") << QStringLiteral("flips") << true;
    QTest::newRow("line spacing 150 % over the script") << QStringLiteral("line spacing") << false;
    QTest::newRow("another font over the script") << QStringLiteral("font") << false;
    QTest::newRow("a larger size over the script") << QStringLiteral("size") << false;
}

void TestPromptReadingLine::format_changes_keep_words_at_reading_line() {
    QFETCH(QString, change);
    QFETCH(bool, on_external);
    Prompt p(true);
    // These are the starting margins that the margin rows change from. They and the monitor are
    // set before the position is taken, so that only the change under test can move the words.
    p.app.state()->set_margins({122, 0});
    p.app.state()->set_on_external(on_external);
    const int pos = p.view()->toPlainText().indexOf(QStringLiteral("Paragraph 097."));
    QVERIFY(pos > 0);
    p.put_at_reading_line(pos);
    const int paragraph =
        p.view()->document()->findBlock(p.window()->reading_position()).blockNumber();
    QCOMPARE(paragraph, 96);

    // The cursor works on the editor's document, not the prompt's, so format changes take the same
    // way to the prompt as a user's edit.
    QTextCursor all(p.app.html_edit()->document());
    all.select(QTextCursor::Document);
    if (change == QLatin1String("left margin")) {
        p.app.state()->set_margins({31, 0});
    } else if (change == QLatin1String("right margin")) {
        p.app.state()->set_margins({122, 150});
    } else if (change == QLatin1String("flips")) {
        p.app.state()->set_flips({true, true});
        p.window()->repaint_views();
    } else if (change == QLatin1String("line spacing")) {
        QTextBlockFormat format;
        format.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
        // Merging sets only the properties present in the format and leaves the others of each
        // paragraph as they are.
        all.mergeBlockFormat(format);
    } else {
        QTextCharFormat format;
        if (change == QLatin1String("font")) {
            format.setFontFamily(QStringLiteral("DejaVu Serif"));
        } else {
            format.setFontPointSize(40);
        }
        all.mergeCharFormat(format);
    }
    // An edit of the script reaches the prompt through the debounced rebuild.
    QTRY_VERIFY(!p.app.prompt_sync()->update_scheduled());
    // Lets events that are already queued run before anything is measured.
    QTest::qWait(0);
    // The changes touch formatting and not text, so pos still points at the same character.
    const QRect line = p.line_rect(pos);
    QVERIFY2(
        line.top() <= p.reading_y() && p.reading_y() <= line.bottom(),
        qPrintable(
            QStringLiteral("line %1..%2, reading line %3, reading in paragraph %4")
                .arg(line.top())
                .arg(line.bottom())
                .arg(p.reading_y())
                .arg(p.view()->document()->findBlock(p.window()->reading_position()).blockNumber() +
                     1)));
    QCOMPARE(p.view()->document()->findBlock(p.window()->reading_position()).blockNumber(),
             paragraph);
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(TestPromptReadingLine)
#include "test_prompt_reading_line.moc"
