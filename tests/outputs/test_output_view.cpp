/*
 * Checks what an OutputView draws and where it stands in the script while the main prompt scrolls,
 * is edited, zoomed or resized. Each test builds a Program, the whole application with its prompt
 * halfway down a long script, and then one or more outputs that take that prompt window as their
 * source. Edits go into the editor's document; prompt_sync carries them to the prompt, and the
 * outputs take them from there. Results are judged by character positions at the reading line, by
 * counts of laid-out lines, or by pictures painted into images.
 */
#include "editor/custom_text_edit.h"
#include "main_window/teleprompter_app.h"
#include "outputs/output_manager.h"
#include "outputs/output_store.h"
#include "outputs/output_window.h"
#include "prompt/output_document.h"
#include "prompt/output_view.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "prompt/resizable_rect.h"
#include "state/prompt_state.h"
#include "support/temp_settings.h"

#include <QAbstractTextDocumentLayout>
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

// The zero-padded heading makes a paragraph easy to find: "Paragraph 010." with its full stop
// occurs once, while the repeated sentences say "paragraph 10 at". Newlines between paragraphs
// become text blocks in setPlainText.
QString numbered_script(int paragraphs) {
    QStringList out;
    for (int i = 1; i <= paragraphs; ++i) {
        QString text = QStringLiteral("Paragraph %1.").arg(i, 3, 10, QLatin1Char('0'));
        // Whole sentences are added until there are at least 500 characters, enough for a
        // paragraph to wrap over several lines at the widths used here.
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

// Declared ahead because Program counts its lines with it; the definition needs nothing from
// Program.
int lines_between(QTextDocument* doc, qreal from, qreal to);

// Paints the output straight into an image of its own size, so no window has to be on screen. The
// image starts uninitialised: comparing two pictures relies on paint_to covering the whole area.
QImage picture_of(OutputView* view) {
    QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    view->paint_to(painter);
    return image;
}

// temp is declared before app, so it is built first and destroyed last. Tests declare their
// outputs after the Program, so that these go before the prompt window they follow.
struct Program {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    Program() {
        app.show();
        window()->show();
        // After the first placement beside the main window.
        QCoreApplication::processEvents();
        window()->resize(640, 360);
        // Wrapping and line counts depend on this size, so the script is not set until the
        // viewport has it.
        QTRY_COMPARE(view()->viewport()->size(), QSize(640, 360));
        app.html_edit()->setPlainText(numbered_script(150));
        // Dropping the scheduled update and rebuilding at once makes the moment of the rebuild
        // certain; a late one could fall into the middle of a test.
        app.prompt_sync()->cancel_scheduled_update();
        app.prompt_sync()->update_prompt_html();
        QCoreApplication::processEvents();
        // Halfway down there is script on both sides of the reading line, so edits can be made
        // above, at and below it, and the prompt can still scroll on.
        bar()->setValue(bar()->maximum() / 2);
    }
    PromptWindow* window() const { return app.prompt_window(); }
    // Read from the window at each call rather than kept, so a test follows current_edit wherever
    // it points after a rebuild.
    NonScrollableTextEdit* view() const { return app.prompt_window()->current_edit; }
    QScrollBar* bar() const { return view()->verticalScrollBar(); }
    // The output's reading line holds the character the main prompt has at
    // its reading line (each lays the script out at its own width, so the
    // lines around it break in their own places).
    bool same_line(const OutputView* output, QString* why) const {
        QTextDocument* doc = view()->document();
        const int main_pos = window()->reading_position();
        // Both ends of the span belong to the line, hence the + 1 in the length below. With a span
        // of 1180-1240, a main position of 1240 matches and 1241 does not.
        const auto [first, last] = output->reading_line_span();
        *why = QStringLiteral("main reads char %1 \"%2\", output line holds %3-%4 \"%5\"")
                   .arg(main_pos)
                   .arg(doc->toPlainText().mid(main_pos, 20))
                   .arg(first)
                   .arg(last)
                   .arg(doc->toPlainText().mid(first, last - first + 1));
        return first <= main_pos && main_pos <= last;
    }
    // Lines whose top lies in the main prompt's viewport.
    int main_lines() const {
        // The scroll bar's value is the document y at the top of the viewport. A line cut by the
        // upper edge has its top outside and is not counted; one cut by the lower edge is.
        const int top = bar()->value();
        return lines_between(view()->document(), top, top + view()->viewport()->height());
    }
};

// Laid-out lines of `doc` whose top lies in [from, to) (document y).
int lines_between(QTextDocument* doc, qreal from, qreal to) {
    int n = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        const QRectF r = doc->documentLayout()->blockBoundingRect(b);
        // A block ending above the range holds no line top inside it, so its lines need no look.
        if (r.bottom() < from) {
            continue;
        }
        // Blocks follow one another downwards, so the first one at or below the end of the range
        // finishes the count.
        if (r.top() >= to) {
            break;
        }
        const QTextLayout* layout = b.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            // A line's y is relative to its block's layout; the layout's position turns it into
            // document y.
            const qreal y = layout->position().y() + layout->lineAt(i).y();
            // The comparison adds 1 or 0. For the range 100 to 460 and line tops at 90, 120, 150
            // and so on to 480, the lines from 120 to 450 count, which makes 12.
            n += y >= from && y < to;
        }
    }
    return n;
}

// Lines whose top lies on the output's screen, in its own layout.
int output_lines(const OutputView* output) {
    QTextDocument* doc = output->own_document()->document();
    const double s = output->scale();
    // top_y and height are in screen pixels while the document is laid out unscaled, so both ends
    // are divided by the scale. With scale 2, top_y 3000 and height 800, the lines between 1500
    // and 1900 are counted.
    return lines_between(doc, output->top_y() / s, (output->top_y() + output->height()) / s);
}

// Makes an output with no parent, owned by the caller. It is not shown, so follow() is called by
// hand, after the resize, to bring it to the prompt at its final size.
std::unique_ptr<OutputView> output_view(PromptWindow* source, const QSize& size) {
    auto view = std::make_unique<OutputView>(source);
    view->resize(size);
    view->follow();
    return view;
}

} // namespace

// A further output shows the main prompt's script laid out at its own size,
// zoom and flips, with the main prompt's reading-line words at its reading
// line whatever happens to the main prompt.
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
    void fits_the_main_prompts_lines_data();
    void fits_the_main_prompts_lines();
    void operator_zoom_sets_the_size_data();
    void operator_zoom_sets_the_size();
    void an_edit_reaches_every_output_data();
    void an_edit_reaches_every_output();
    void a_hidden_output_keeps_no_copy();
};

// The words in this column must match the branches of the test below: an unknown word would change
// nothing and the row would still pass.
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
    // Checked before the change too, so a later failure can be laid to the change itself.
    QVERIFY2(p.same_line(wide.get(), &why), qPrintable(why));
    QVERIFY2(p.same_line(tall.get(), &why), qPrintable(why));

    if (change == QLatin1String("scroll")) {
        // 25 steps of 13 pixels carry the reading line over several lines and their breaks.
        // Nothing is waited for: the outputs must have moved by the time setValue returns.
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
        // find() leaves its match selected, so the heading is replaced. The three newlines add
        // three blocks above the reading line, which shifts the positions of the text after them.
        c.insertText(QStringLiteral("Three new lines of words.\nAnd more.\nAnd more again.\n"));
        p.app.prompt_sync()->cancel_scheduled_update();
        p.app.prompt_sync()->update_prompt_after_edit();
        // A full rebuild could also bring the outputs right; this row is about the patch, so the
        // kind is checked.
        QCOMPARE(p.app.prompt_sync()->last_rebuild_kind(), QStringLiteral("patch"));
        // Proves that the edit really moved the reading position, without which the checks below
        // would show little.
        QVERIFY(p.window()->reading_position() != before);
    } else if (change == QLatin1String("zoom")) {
        p.app.prompt_sync()->update_zoom_from_spin(140);
    } else if (change == QLatin1String("margins")) {
        p.app.state()->set_margins({150, 120});
    } else if (change == QLatin1String("eyeline")) {
        ResizableRect* region = p.window()->eyeline_rect;
        // The rectangle is moved and its geometry then stored in the state as well, so that both
        // agree on the reading line. The eyeline is read, altered and set back to keep its other
        // fields.
        region->move(region->x(), region->y() + 90);
        Eyeline e = p.app.state()->eyeline();
        e.rect = region->geometry();
        p.app.state()->set_eyeline(e);
    } else if (change == QLatin1String("resize")) {
        p.window()->resize(900, 420);
        QTRY_COMPARE(p.view()->viewport()->size(), QSize(900, 420));
    }
    // Unlike the scroll steps, these changes may reach the outputs through the event loop, so the
    // match is waited for.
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
    // Both looks leave out the eyeline and the play marker and differ in their flips alone, so the
    // pictures compare the script.
    OutputLook plain;
    plain.eyeline = false;
    plain.play_marker = false;
    OutputLook turned = plain;
    // Flips takes vertical first, while mirrored() below takes horizontal first.
    turned.flips = Flips{vertical, horizontal};
    // A height that is no whole number of strips: the turned strips must
    // still land where the mirrored picture has them.
    auto a = output_view(p.window(), QSize(960, 541));
    auto b = output_view(p.window(), QSize(960, 541));
    a->set_look(plain);
    b->set_look(turned);
    const QImage straight = picture_of(a.get());
    const QImage flipped = picture_of(b.get());
    // A picture equal to its own mirror image, such as a blank one, would let the next check pass
    // without any turning.
    QVERIFY(straight != straight.mirrored(horizontal, vertical));
    QCOMPARE(flipped, straight.mirrored(horizontal, vertical));
}

void TestOutputView::an_edit_is_redrawn() {
    Program p;
    auto shown = output_view(p.window(), QSize(1280, 720));
    const QImage before = picture_of(shown.get());
    // Taken after the first picture, so the strips it needed are already in the count; a later
    // rise means that strips were drawn again or anew.
    const int drawn = shown->strips()->drawn();

    // Typed far below what the output shows: its strips stay as drawn.
    QTextCursor below = p.app.html_edit()->document()->find(QStringLiteral("Paragraph 140."));
    QVERIFY(!below.isNull());
    below.insertText(QStringLiteral("A new line far below.\n"));
    p.app.prompt_sync()->cancel_scheduled_update();
    p.app.prompt_sync()->update_prompt_after_edit();
    QCOMPARE(p.app.prompt_sync()->last_rebuild_kind(), QStringLiteral("patch"));
    QCoreApplication::processEvents();
    // Read before the next picture is painted, so it tells whether the edit alone caused any
    // drawing.
    QCOMPARE(shown->strips()->drawn(), drawn);
    QCOMPARE(picture_of(shown.get()), before);

    // Typed into the line being read: the patch changes the shown strips.
    QTextDocument* shown_doc = p.view()->document();
    // The script's sentences repeat: the search starts near the line.
    const int line = shown->reading_line_span().first;
    // The first 40 characters of the line being read serve to find the same place in the editor,
    // whose text has the same positions.
    const QString words = shown_doc->toPlainText().mid(line, 40);
    QTextCursor c = p.app.html_edit()->document()->find(words, std::max(0, line - 20));
    QVERIFY(!c.isNull());
    // Drops the selection that find() made, so the words are put in before the line's text and
    // replace none of it.
    c.setPosition(c.selectionStart());
    c.insertText(QStringLiteral(" WWWWWWWW MMMMMMMM WWWWWWWW MMMMMMMM"));
    p.app.prompt_sync()->cancel_scheduled_update();
    p.app.prompt_sync()->update_prompt_after_edit();
    QCOMPARE(p.app.prompt_sync()->last_rebuild_kind(), QStringLiteral("patch"));
    QCoreApplication::processEvents();
    const QImage after = picture_of(shown.get());
    // A new output has no strips from before the edit. If the old one draws the same picture, no
    // outdated strip is left in it.
    auto fresh = output_view(p.window(), QSize(1280, 720));
    QVERIFY(after != before);
    QCOMPARE(after, picture_of(fresh.get()));
}

void TestOutputView::outputs_of_one_look_draw_each_strip_once() {
    Program p;
    auto first = output_view(p.window(), QSize(1920, 1080));
    auto second = output_view(p.window(), QSize(1920, 1080));
    // From here both outputs use one set of strips, so the count read from the first covers what
    // the second draws as well.
    second->share_strips(first->strips());
    picture_of(first.get());
    const int drawn = first->strips()->drawn();
    // Without this, a counter stuck at 0 would pass the comparison below.
    QVERIFY(drawn > 0);
    picture_of(second.get());
    QCOMPARE(first->strips()->drawn(), drawn);
    // Scrolled on, each new strip is drawn once for both.
    p.bar()->setValue(p.bar()->value() + 600);
    picture_of(first.get());
    const int later = first->strips()->drawn();
    // The 600 pixels must have brought in strips not drawn before, or the last check would prove
    // nothing about sharing.
    QVERIFY(later > drawn);
    picture_of(second.get());
    QCOMPARE(first->strips()->drawn(), later);
}

void TestOutputView::black_screen_blacks_out() {
    Program p;
    auto view = output_view(p.window(), QSize(640, 360));
    const QImage shown = picture_of(view.get());
    // QImage's comparison takes size and format into account, so both are copied from the shown
    // picture.
    QImage black(shown.size(), shown.format());
    black.fill(Qt::black);
    QVERIFY(shown != black);
    view->set_black(true);
    QCOMPARE(picture_of(view.get()), black);
}

// The pairs vary shape as well as size: a zoom taken from width alone or height alone would show
// the wrong number of lines in some rows.
void TestOutputView::fits_the_main_prompts_lines_data() {
    QTest::addColumn<QSize>("main_size");
    QTest::addColumn<QSize>("output_size");
    QTest::newRow("nominal: confidence monitor beside a small laptop window")
        << QSize(640, 360) << QSize(1280, 800);
    QTest::newRow("nominal: an external of the same shape") << QSize(640, 360) << QSize(1920, 1080);
    QTest::newRow("nominal: a tall output beside a wide prompt")
        << QSize(900, 300) << QSize(600, 1000);
    QTest::newRow("nominal: a wide short output beside a tall prompt")
        << QSize(400, 700) << QSize(2560, 600);
    QTest::newRow("robustness: an output smaller than the prompt")
        << QSize(1000, 700) << QSize(320, 200);
}

// Each output's zoom fits its screen: as many lines on it as the main
// prompt shows, whatever the two shapes.
void TestOutputView::fits_the_main_prompts_lines() {
    QFETCH(QSize, main_size);
    QFETCH(QSize, output_size);
    Program p;
    p.window()->resize(main_size);
    QTRY_COMPARE(p.view()->viewport()->size(), main_size);
    auto output = output_view(p.window(), output_size);
    QString why;
    QTRY_VERIFY2(p.same_line(output.get(), &why), qPrintable(why));
    const int main = p.main_lines();
    const int shown = output_lines(output.get());
    // The next check allows a difference of one line, which means little unless the prompt shows a
    // few.
    QVERIFY2(main >= 3, qPrintable(QString::number(main)));
    // The two layouts meet the screen edges at different points of a line, so a line more or less
    // is accepted.
    QVERIFY2(std::abs(shown - main) <= 1,
             qPrintable(QStringLiteral("main prompt %1 lines, output %2").arg(main).arg(shown)));
    // Laid out at its own width: the words on its lines are not the main
    // prompt's lines drawn larger.
    const double main_aspect = double(main_size.width()) / main_size.height();
    const double output_aspect = double(output_size.width()) / output_size.height();
    // Outputs of nearly the same shape may break lines just as the prompt does, so they are left
    // out: 640x360 and 1920x1080 both give 1.78. 1280x800 gives 1.6, a difference of 0.18, and is
    // checked.
    if (std::abs(main_aspect - output_aspect) > 0.1) {
        const auto [first, last] = output->reading_line_span();
        const int main_pos = p.window()->reading_position();
        const QTextBlock block = p.view()->document()->findBlock(main_pos);
        const QTextLine main_line =
            block.layout()->lineForTextPosition(main_pos - block.position());
        // Another start or another length is enough to show that the line was broken differently.
        QVERIFY(main_line.textLength() != last - first + 1 ||
                block.position() + main_line.textStart() != first);
    }
    // And it keeps reading along.
    for (int i = 0; i < 10; ++i) {
        p.bar()->setValue(p.bar()->value() + 17);
        QVERIFY2(p.same_line(output.get(), &why), qPrintable(why));
    }
}

void TestOutputView::operator_zoom_sets_the_size_data() {
    QTest::addColumn<int>("main_zoom");
    QTest::addColumn<int>("output_zoom");
    QTest::newRow("nominal: the main prompt's zoom") << 100 << 100;
    QTest::newRow("nominal: twice the main prompt's") << 100 << 200;
    QTest::newRow("nominal: smaller than the main prompt's") << 150 << 60;
}

// A zoom the operator set for an output sizes its text as the main prompt's
// zoom does, whatever the shapes; cleared, the output fits again.
void TestOutputView::operator_zoom_sets_the_size() {
    QFETCH(int, main_zoom);
    QFETCH(int, output_zoom);
    Program p;
    if (p.app.state()->zoom() != main_zoom) {
        p.app.prompt_sync()->update_zoom_from_spin(main_zoom);
    }
    auto output = output_view(p.window(), QSize(1280, 800));
    output->set_zoom(output_zoom);
    QString why;
    QTRY_VERIFY2(p.same_line(output.get(), &why), qPrintable(why));
    // The main prompt's layout, read over as much of it as the output's
    // height holds at the output's zoom: about the lines the output shows.
    const int top = p.bar()->value();
    // 800 is the output's height. At main zoom 100 and output zoom 200 it holds 400 pixels of the
    // main layout; at 150 and 60 it holds 2000. Writing 800.0 keeps the division from being cut to
    // whole numbers.
    const int expected =
        lines_between(p.view()->document(), top, top + 800.0 * main_zoom / output_zoom);
    const int shown = output_lines(output.get());
    QVERIFY2(
        std::abs(shown - expected) <= 1,
        qPrintable(
            QStringLiteral("expected about %1 lines, output shows %2").arg(expected).arg(shown)));
    // An empty zoom means fitting again, so the count is now held against the lines the main
    // prompt shows.
    output->set_zoom(std::nullopt);
    QTRY_VERIFY2(p.same_line(output.get(), &why), qPrintable(why));
    QVERIFY(std::abs(output_lines(output.get()) - p.main_lines()) <= 1);
}

void TestOutputView::an_edit_reaches_every_output_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("nominal: a word typed") << "type";
    QTest::newRow("nominal: a paragraph split") << "split";
    QTest::newRow("nominal: two paragraphs joined") << "join";
    QTest::newRow("nominal: a cut across paragraphs") << "cut";
    QTest::newRow("nominal: a word made bold") << "bold";
}

// The main prompt's patch reaches each output's own copy once, as a patch
// (no whole copy): the copies then hold the main prompt's text and formats,
// and draw what a fresh output draws.
void TestOutputView::an_edit_reaches_every_output() {
    QFETCH(QString, edit);
    Program p;
    // Three different widths give three different layouts, so one edit has to come out right in
    // each of them.
    std::vector<std::unique_ptr<OutputView>> outputs;
    outputs.push_back(output_view(p.window(), QSize(1280, 800)));
    outputs.push_back(output_view(p.window(), QSize(1920, 1080)));
    outputs.push_back(output_view(p.window(), QSize(500, 700)));
    std::vector<int> copies;
    std::vector<int> replays;
    for (const auto& o : outputs) {
        // Painted before the counts are taken, so that copying done for the first picture is not
        // mistaken for a result of the edit.
        picture_of(o.get());
        copies.push_back(o->own_document()->copies());
        replays.push_back(o->own_document()->replays());
    }
    QTextDocument* editor = p.app.html_edit()->document();
    const int at = editor->find(QStringLiteral("Paragraph 075.")).selectionStart();
    // A failed search gives a null cursor, whose selection starts at -1, so this also proves that
    // the paragraph was found.
    QVERIFY(at > 0);
    QTextCursor c(editor);
    if (edit == QLatin1String("type")) {
        // "Paragraph " has 10 characters, so the word lands right before the number and makes
        // "Paragraph WORDS075.".
        c.setPosition(at + 10);
        c.insertText(QStringLiteral("WORDS"));
    } else if (edit == QLatin1String("split")) {
        c.setPosition(at + 40);
        c.insertBlock();
    } else if (edit == QLatin1String("join")) {
        // The character before the heading is the paragraph break; deleting it joins paragraphs 74
        // and 75.
        c.setPosition(at - 1);
        c.deleteChar();
    } else if (edit == QLatin1String("cut")) {
        // Cuts 500 characters, from 200 before the heading to 300 after it, and with them the
        // break between the two paragraphs.
        c.setPosition(at - 200);
        c.setPosition(at + 300, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    } else if (edit == QLatin1String("bold")) {
        // Starts just past "Paragraph 075. " and covers 15 characters. The text stays the same, so
        // this row rests on the comparison of formats.
        c.setPosition(at + 15);
        c.setPosition(at + 30, QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        c.mergeCharFormat(bold);
    }
    p.app.prompt_sync()->cancel_scheduled_update();
    p.app.prompt_sync()->update_prompt_after_edit();
    QCOMPARE(p.app.prompt_sync()->last_rebuild_kind(), QStringLiteral("patch"));
    QCoreApplication::processEvents();
    QTextDocument* main_doc = p.view()->document();
    for (size_t i = 0; i < outputs.size(); ++i) {
        const OutputDocument* own = outputs[i]->own_document();
        // An unchanged copy count with more replays shows that the edit came as a patch and not as
        // a new whole copy.
        QCOMPARE(own->copies(), copies[i]);
        QVERIFY(own->replays() > replays[i]);
        QCOMPARE(own->document()->toPlainText(), main_doc->toPlainText());
        // Plain text would miss a lost format such as the bold word; the HTML carries it.
        QCOMPARE(own->document()->toHtml(), main_doc->toHtml());
        QString why;
        QTRY_VERIFY2(p.same_line(outputs[i].get(), &why), qPrintable(why));
        // Built after the edit from the prompt as it now stands, at the same size, as the pattern
        // for the patched output.
        auto fresh = output_view(p.window(), outputs[i]->size());
        QCOMPARE(picture_of(outputs[i].get()), picture_of(fresh.get()));
    }
}

// An output whose window is not shown (its screen unplugged, the preview
// while the prompt is on the laptop) copies and lays out nothing at a
// rebuild; shown, it copies the prompt's document and reads along.
void TestOutputView::a_hidden_output_keeps_no_copy() {
    Program p;
    QWidget window;
    window.resize(1280, 800);
    // The window owns the output as its child and, declared after the Program, is destroyed before
    // the prompt it follows.
    auto* output = new OutputView(p.window(), &window);
    output->resize(1280, 800);
    p.app.prompt_sync()->update_prompt_html();
    QVERIFY(!output->own_document()->document());
    QCOMPARE(output->own_document()->copies(), 0);

    window.show();
    // Not waited for: the copy must be there as soon as show() returns.
    QVERIFY(output->own_document()->document());
    QString why;
    QTRY_VERIFY2(p.same_line(output, &why), qPrintable(why));
    p.bar()->setValue(p.bar()->value() + 40);
    QVERIFY2(p.same_line(output, &why), qPrintable(why));

    window.hide();
    QVERIFY(!output->own_document()->document());
    const int copies = output->own_document()->copies();
    p.app.prompt_sync()->update_prompt_html();
    // The count would also betray a copy that was made during the rebuild and dropped again.
    QCOMPARE(output->own_document()->copies(), copies);
}

QTEST_MAIN(TestOutputView)
#include "test_output_view.moc"
