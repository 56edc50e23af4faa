#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "outputs/output_manager.h"
#include "outputs/output_store.h"
#include "outputs/output_window.h"
#include "prompt/output_view.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "prompt/resizable_rect.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QtTest>

#include <memory>

using namespace qv;

namespace {

QString numbered_script(int paragraphs) {
    QStringList out;
    for (int i = 1; i <= paragraphs; ++i) {
        QString text = QStringLiteral("Paragraph %1.").arg(i, 3, 10, QLatin1Char('0'));
        while (text.size() < 500) {
            text += QStringLiteral(" The speaker reads on through paragraph %1 at an even pace.")
                        .arg(i);
        }
        out << text;
    }
    return out.join(QLatin1Char('\n'));
}

// Where the laid-out line holding pos starts.
int line_start(QTextDocument* doc, int pos) {
    const QTextBlock block = doc->findBlock(pos);
    const QTextLine line = block.layout()->lineForTextPosition(pos - block.position());
    return line.isValid() ? block.position() + line.textStart() : pos;
}

QImage picture_of(OutputView* view) {
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    view->paint_to(painter);
    return image;
}

struct Program {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    Program() {
        app.show();
        window()->show();
        // After the first placement beside the main window.
        QCoreApplication::processEvents();
        window()->resize(640, 360);
        QTRY_COMPARE(view()->viewport()->size(), QSize(640, 360));
        app.html_edit()->setPlainText(numbered_script(150));
        app.prompt_sync()->cancel_scheduled_update();
        app.prompt_sync()->update_prompt_html();
        QCoreApplication::processEvents();
        bar()->setValue(bar()->maximum() / 2);
    }
    PromptWindow* window() const { return app.prompt_window(); }
    NonScrollableTextEdit* view() const { return app.prompt_window()->current_edit; }
    QScrollBar* bar() const { return view()->verticalScrollBar(); }
    // The output shows the main prompt's reading-line words at its own
    // reading line.
    bool same_line(const OutputView* output, QString* why) const {
        QTextDocument* doc = view()->document();
        const int main_pos = window()->reading_position();
        const int want = line_start(doc, main_pos);
        const int got = output->reading_line_span().first;
        *why = QStringLiteral("main reads char %1 (line from %2), output line from %3 \"%4\"")
                   .arg(main_pos)
                   .arg(want)
                   .arg(got)
                   .arg(doc->toPlainText().mid(got, 30));
        return want == got;
    }
};

std::unique_ptr<OutputView> output_view(PromptWindow* source, const QSize& size) {
    auto view = std::make_unique<OutputView>(source);
    view->resize(size);
    view->follow();
    return view;
}

} // namespace

// A further output shows the main prompt's own document at its own size and
// flips, with the main prompt's reading-line words at its reading line
// whatever happens to the main prompt.
class TestOutputView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keeps_the_reading_line_words_data();
    void keeps_the_reading_line_words();
    void flips_turn_the_picture_data();
    void flips_turn_the_picture();
    void an_edit_is_redrawn();
    void outputs_of_one_look_draw_each_strip_once();
    void black_screen_blacks_out();
};

void TestOutputView::keeps_the_reading_line_words_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("nominal: scroll steps") << "scroll";
    QTest::newRow("nominal: typing above the reading line patches") << "type";
    QTest::newRow("nominal: zoom rebuilds the prompt") << "zoom";
    QTest::newRow("nominal: margins rewrap the script") << "margins";
    QTest::newRow("nominal: the reading line moves") << "eyeline";
    QTest::newRow("robustness: the main prompt is resized") << "resize";
}

void TestOutputView::keeps_the_reading_line_words() {
    QFETCH(QString, change);
    Program p;
    // Wider and narrower than the main prompt, and of another shape.
    auto wide = output_view(p.window(), QSize(1280, 720));
    auto tall = output_view(p.window(), QSize(500, 700));
    QString why;
    QVERIFY2(p.same_line(wide.get(), &why), qPrintable(why));
    QVERIFY2(p.same_line(tall.get(), &why), qPrintable(why));

    if (change == QLatin1String("scroll")) {
        for (int i = 0; i < 25; ++i) {
            p.bar()->setValue(p.bar()->value() + 13);
            QVERIFY2(p.same_line(wide.get(), &why), qPrintable(why));
            QVERIFY2(p.same_line(tall.get(), &why), qPrintable(why));
        }
        return;
    }
    if (change == QLatin1String("type")) {
        const int before = p.window()->reading_position();
        QTextCursor c = p.app.html_edit()->document()->find(QStringLiteral("Paragraph 010."));
        QVERIFY(!c.isNull());
        c.insertText(QStringLiteral("Three new lines of words.\nAnd more.\nAnd more again.\n"));
        p.app.prompt_sync()->cancel_scheduled_update();
        p.app.prompt_sync()->update_prompt_after_edit();
        QCOMPARE(p.app.prompt_sync()->last_rebuild_kind(), QStringLiteral("patch"));
        QVERIFY(p.window()->reading_position() != before);
    } else if (change == QLatin1String("zoom")) {
        p.app.prompt_sync()->update_zoom_from_spin(140);
    } else if (change == QLatin1String("margins")) {
        p.app.state()->set_margins({150, 120});
    } else if (change == QLatin1String("eyeline")) {
        ResizableRect* region = p.window()->eyeline_rect;
        region->move(region->x(), region->y() + 90);
        Eyeline e = p.app.state()->eyeline();
        e.rect = region->geometry();
        p.app.state()->set_eyeline(e);
    } else if (change == QLatin1String("resize")) {
        p.window()->resize(900, 420);
        QTRY_COMPARE(p.view()->viewport()->size(), QSize(900, 420));
    }
    QTRY_VERIFY2(p.same_line(wide.get(), &why), qPrintable(why));
    QTRY_VERIFY2(p.same_line(tall.get(), &why), qPrintable(why));
}

void TestOutputView::flips_turn_the_picture_data() {
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("nominal: horizontal, for the glass") << true << false;
    QTest::newRow("nominal: vertical") << false << true;
    QTest::newRow("nominal: both") << true << true;
}

void TestOutputView::flips_turn_the_picture() {
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    Program p;
    OutputLook plain;
    plain.eyeline = false;
    plain.play_marker = false;
    OutputLook turned = plain;
    turned.flips = Flips{vertical, horizontal};
    // A height that is no whole number of strips: the turned strips must
    // still land where the mirrored picture has them.
    auto a = output_view(p.window(), QSize(960, 541));
    auto b = output_view(p.window(), QSize(960, 541));
    a->set_look(plain);
    b->set_look(turned);
    const QImage straight = picture_of(a.get());
    const QImage flipped = picture_of(b.get());
    QVERIFY(straight != straight.mirrored(horizontal, vertical));
    QCOMPARE(flipped, straight.mirrored(horizontal, vertical));
}

void TestOutputView::an_edit_is_redrawn() {
    Program p;
    auto shown = output_view(p.window(), QSize(1280, 720));
    const QImage before = picture_of(shown.get());
    const int drawn = shown->strips()->drawn();

    // Typed far below what the output shows: its strips stay as drawn.
    QTextCursor below = p.app.html_edit()->document()->find(QStringLiteral("Paragraph 140."));
    QVERIFY(!below.isNull());
    below.insertText(QStringLiteral("A new line far below.\n"));
    p.app.prompt_sync()->cancel_scheduled_update();
    p.app.prompt_sync()->update_prompt_after_edit();
    QCOMPARE(p.app.prompt_sync()->last_rebuild_kind(), QStringLiteral("patch"));
    QCoreApplication::processEvents();
    QCOMPARE(shown->strips()->drawn(), drawn);
    QCOMPARE(picture_of(shown.get()), before);

    // Typed into the line being read: the patch changes the shown strips.
    QTextDocument* shown_doc = p.view()->document();
    // The script's sentences repeat: the search starts near the line.
    const int line = shown->reading_line_span().first;
    const QString words = shown_doc->toPlainText().mid(line, 40);
    QTextCursor c = p.app.html_edit()->document()->find(words, std::max(0, line - 20));
    QVERIFY(!c.isNull());
    c.setPosition(c.selectionStart());
    c.insertText(QStringLiteral(" WWWWWWWW MMMMMMMM WWWWWWWW MMMMMMMM"));
    p.app.prompt_sync()->cancel_scheduled_update();
    p.app.prompt_sync()->update_prompt_after_edit();
    QCOMPARE(p.app.prompt_sync()->last_rebuild_kind(), QStringLiteral("patch"));
    QCoreApplication::processEvents();
    const QImage after = picture_of(shown.get());
    auto fresh = output_view(p.window(), QSize(1280, 720));
    QVERIFY(after != before);
    QCOMPARE(after, picture_of(fresh.get()));
}

void TestOutputView::outputs_of_one_look_draw_each_strip_once() {
    Program p;
    auto first = output_view(p.window(), QSize(1920, 1080));
    auto second = output_view(p.window(), QSize(1920, 1080));
    second->share_strips(first->strips());
    picture_of(first.get());
    const int drawn = first->strips()->drawn();
    QVERIFY(drawn > 0);
    picture_of(second.get());
    QCOMPARE(first->strips()->drawn(), drawn);
    // Scrolled on, each new strip is drawn once for both.
    p.bar()->setValue(p.bar()->value() + 600);
    picture_of(first.get());
    const int later = first->strips()->drawn();
    QVERIFY(later > drawn);
    picture_of(second.get());
    QCOMPARE(first->strips()->drawn(), later);
}

void TestOutputView::black_screen_blacks_out() {
    Program p;
    auto view = output_view(p.window(), QSize(640, 360));
    const QImage shown = picture_of(view.get());
    QImage black(shown.size(), shown.format());
    black.fill(Qt::black);
    QVERIFY(shown != black);
    view->set_black(true);
    QCOMPARE(picture_of(view.get()), black);
}

QTEST_MAIN(TestOutputView)
#include "test_output_view.moc"
