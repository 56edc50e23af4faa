/*
 * Checks how text gets from the editor to the prompt and where the prompt stands afterwards. An
 * edit schedules a delayed rebuild, and update_prompt_html() does the work and records in
 * last_placement() how it set the scroll position. Tests that are not about the delay cancel the
 * pending rebuild and call that method directly, so the result is there when it returns. Others
 * cover zoom, margins, eyeline placement and the link that makes the editor follow the prompt.
 * They all share Fixture, a full application with temporary settings and a script of chosen
 * length.
 */
#include "app/log.h"
#include "demo/demo_typewriter.h"
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "prompt/resizable_rect.h"
#include "scroll/custom_scrollbar.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/sample_scripts.h"
#include "support/temp_settings.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QtTest>

using namespace qv;
using qvtest::long_script;

namespace {

// A main window with a long script loaded and the prompt rebuilt.
struct Fixture {
    // Comes before app so that the application starts with these settings and is gone before they
    // are.
    qvtest::TempSettings temp;
    TeleprompterApp app;
    // The default length gives plenty to scroll through. Tests that do not scroll pass a small
    // number to keep the layout short.
    explicit Fixture(int paragraphs = 300) {
        app.show();
        app.prompt_window()->resize(800, 600);
        app.html_edit()->setPlainText(long_script(paragraphs));
        app.prompt_sync()->cancel_scheduled_update();
        app.prompt_sync()->update_prompt_html();
    }
    NonScrollableTextEdit* view() const { return app.prompt_window()->current_edit; }
    QScrollBar* bar() const { return view()->verticalScrollBar(); }
    int y_of(int pos) const {
        QTextCursor c(view()->document());
        c.setPosition(pos);
        // The result is relative to the viewport: it changes with every scroll and is negative for
        // text above the view.
        return view()->cursorRect(c).y();
    }
};

} // namespace

class TestPromptSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void debounce_data();
    void debounce();
    void density_factor_data();
    void density_factor();
    void edit_reaches_prompt_after_debounce();
    void demo_typing_keeps_pending_rebuild_data();
    void demo_typing_keeps_pending_rebuild();
    void margins_clamp();
    void play_marker_widens_left_margin();
    void first_eyeline_placement();
    void zoom_box_minimum_stays_centred();
    void adjust_zoom_to_lines();
    void typing_below_view_keeps_pixels();
    void deleting_above_keeps_first_words_in_place();
    void linking_aligns_editor_data();
    void linking_aligns_editor();
    void linked_prompt_scroll_moves_editor();
    void rebuild_hides_black_overlay_but_keeps_state();
    void invert_toggle_rebuilds();
    void odd_documents_rebuild_data();
    void odd_documents_rebuild();
};

void TestPromptSync::debounce_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("ms");
    // The rows fit 100 ms plus one for each full thousand characters: 999 still gives 100, 3000
    // gives 103 and 30000 gives 130.
    QTest::newRow("empty") << 0 << 100;
    QTest::newRow("3 000") << 3000 << 103;
    QTest::newRow("30 000") << 30000 << 130;
    QTest::newRow("999") << 999 << 100;
}

void TestPromptSync::debounce() {
    QFETCH(int, length);
    QFETCH(int, ms);
    QCOMPARE(PromptSync::calculate_debounce_time(length), ms);
}

void TestPromptSync::density_factor_data() {
    QTest::addColumn<double>("edit");
    QTest::addColumn<double>("prompt");
    QTest::addColumn<double>("factor");
    // The rows fit the ratio of the two densities times 1.1, kept between 0.5 and 3.0: 2 gives
    // 2.2, 4 would give 4.4 and is cut to 3.0, and a quarter would give 0.275 and is raised to
    // 0.5. A ratio of zero falls back to a neutral 1.0.
    QTest::newRow("2.0 on 1.0") << 2.0 << 1.0 << 2.2;
    QTest::newRow("4.0 on 1.0 capped") << 4.0 << 1.0 << 3.0;
    QTest::newRow("1.0 on 4.0 floored") << 1.0 << 4.0 << 0.5;
    QTest::newRow("bad ratio") << 0.0 << 1.0 << 1.0;
}

void TestPromptSync::density_factor() {
    QFETCH(double, edit);
    QFETCH(double, prompt);
    QFETCH(double, factor);
    // Products such as 2 x 1.1 are not exact in binary, hence the comparison with a relative
    // tolerance.
    QVERIFY(qFuzzyCompare(PromptSync::density_factor(edit, prompt), factor));
}

void TestPromptSync::edit_reaches_prompt_after_debounce() {
    Fixture f(5);
    QTextCursor c(f.app.html_edit()->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" Breaking news."));
    QVERIFY(f.app.prompt_sync()->update_scheduled());
    // The delay is computed from the text as it is after the insertion, not before it.
    QCOMPARE(f.app.prompt_sync()->update_delay_ms(),
             PromptSync::calculate_debounce_time(f.app.edit_window()->toPlainText().size()));
    // Here the timer is left to run by itself, because the delay is what this test is about.
    QTRY_VERIFY(f.view()->toPlainText().endsWith(QStringLiteral("Breaking news.")));
    QCOMPARE(f.view()->toPlainText(), f.app.html_edit()->toPlainText());
}

void TestPromptSync::demo_typing_keeps_pending_rebuild_data() {
    QTest::addColumn<bool>("demo");
    QTest::addColumn<int>("schedules");
    QTest::addColumn<int>("delay");
    // 300 paragraphs: the usual debounce is above 100 ms.
    QTest::newRow("typing restarts the debounce") << false << 3 << -1;
    QTest::newRow("demo: one schedule of at most 60 ms") << true << 1 << 60;
}

void TestPromptSync::demo_typing_keeps_pending_rebuild() {
    QFETCH(bool, demo);
    QFETCH(int, schedules);
    QFETCH(int, delay);
    Fixture f;
    // The real demo switches the fast rebuild on and off as it runs.
    auto* typewriter = f.app.findChild<DemoTypewriter*>(QStringLiteral("demo_typewriter"));
    QVERIFY(typewriter);
    if (demo) {
        typewriter->start();
        QVERIFY(f.app.prompt_sync()->demo_typing_active());
        // Waits for the rebuild that starting the demo may have left pending. Otherwise the first
        // insertion below would find one already scheduled and the count would be off.
        QTRY_VERIFY(!f.app.prompt_sync()->update_scheduled());
    }
    QStringList lines;
    // The number of schedules can't be read from the object, so it is counted from the log lines
    // that announce them.
    set_log_recorder([&lines](const QString& m) {
        if (m.startsWith(QStringLiteral("Scheduled prompt update"))) {
            lines << m;
        }
    });
    // A failed check returns from the middle of the test. The guard removes the recorder on that
    // path too, before the list it refers to is destroyed.
    auto restore = qScopeGuard([] { set_log_recorder({}); });
    // The loop never returns to the event loop, so no timer can fire between the insertions. In
    // normal typing each one schedules anew, which makes three. In the demo the first stays in
    // force, which makes one.
    for (int i = 0; i < 3; ++i) {
        QTextCursor c(f.app.html_edit()->document());
        c.movePosition(QTextCursor::End);
        c.insertText(QStringLiteral("x"));
    }
    QCOMPARE(lines.size(), schedules);
    QCOMPARE(f.app.prompt_sync()->update_delay_ms(),
             delay > 0 ? delay
                       : PromptSync::calculate_debounce_time(
                             f.app.html_edit()->document()->characterCount() - 1));
    QTRY_VERIFY(f.view()->toPlainText().contains(QStringLiteral("xxx")));
    if (demo) {
        typewriter->stop();
        QVERIFY(!f.app.prompt_sync()->demo_typing_active());
    }
}

void TestPromptSync::margins_clamp() {
    Fixture f(3);
    // One value above and one below the allowed range of 0 to 200.
    f.app.prompt_window()->apply_document_margins(250, -5);
    const QTextFrameFormat format = f.view()->document()->rootFrame()->frameFormat();
    QCOMPARE(format.leftMargin(), 200.0);
    QCOMPARE(format.rightMargin(), 0.0);
}

void TestPromptSync::play_marker_widens_left_margin() {
    Fixture f(3);
    PromptState* state = f.app.state();
    // Starts with no left margin at all, so that the widening is caused by the marker alone. The
    // right margin keeps its value.
    state->set_margins({0, state->margins().right});
    Eyeline eyeline = state->eyeline();
    eyeline.marker_scale = 200;
    state->set_eyeline(eyeline);
    f.app.prompt_sync()->ensure_left_margin_for_play_marker();
    // The new margin must reach the state and the document alike. Otherwise a later rebuild from
    // the state could undo what is on screen.
    QCOMPARE(f.app.state()->margins().left, 48);
    QCOMPARE(f.view()->document()->rootFrame()->frameFormat().leftMargin(), 48.0);
    // A wider margin is kept.
    state->set_margins({120, state->margins().right});
    f.app.prompt_sync()->ensure_left_margin_for_play_marker();
    QCOMPARE(f.app.state()->margins().left, 120);
    // The ring needs no room.
    state->set_margins({0, state->margins().right});
    eyeline.shape = QStringLiteral("circle");
    state->set_eyeline(eyeline);
    f.app.prompt_sync()->ensure_left_margin_for_play_marker();
    QCOMPARE(f.app.state()->margins().left, 0);
}

void TestPromptSync::first_eyeline_placement() {
    Fixture f(3);
    PromptWindow* pw = f.app.prompt_window();
    // Makes the next call count as the first one, which places the eyeline by itself.
    pw->eyeline_initialized = false;
    pw->set_eyeline_focus(true, 5, 5, 50, 50, QStringLiteral("#ff0000"), 255);
    // The passed 5, 5, 50, 50 are ignored on the first call. The rectangle is half the width and a
    // fifth of the height of the 800 x 600 window, centred: (800 - 400) / 2 = 200 and (600 - 120)
    // / 2 = 240.
    QCOMPARE(pw->eyeline_rect->geometry(), QRect(200, 240, 400, 120));
    // The same placement is stored in the state as percentages of the window.
    QCOMPARE(f.app.state()->eyeline().center_x_percent, 50.0);
    QCOMPARE(f.app.state()->eyeline().y_slider_value, 50.0);
    QCOMPARE(f.app.state()->eyeline().width_percent, 50.0);
    QCOMPARE(f.app.state()->eyeline().height_percent, 20.0);
    QCOMPARE(pw->get_eyeline_geometry(), std::optional<QRect>(QRect(200, 240, 400, 120)));
    // Later calls clamp; -1 keeps the geometry.
    pw->set_eyeline_focus(true, 10, 10, 3, 50, QStringLiteral("#ff0000"), 300);
    QCOMPARE(pw->eyeline_rect->geometry(), QRect(10, 10, 10, 50));
    QCOMPARE(pw->eyeline_rect->bg_color.alpha(), 255);
    pw->set_eyeline_focus(true, -1, -1, -1, -1, QStringLiteral("#ff0000"), 10);
    QCOMPARE(pw->eyeline_rect->geometry(), QRect(10, 10, 10, 50));
    pw->set_eyeline_focus(false, 0, 0, 0, 0, QString(), 0);
    // Without focus there is no geometry to report, whatever numbers were passed.
    QVERIFY(!pw->get_eyeline_geometry());
}

void TestPromptSync::zoom_box_minimum_stays_centred() {
    Fixture f(3000);
    // Half way down there is text on both sides, so neither end of the scroll range can keep the
    // view from being centred.
    f.bar()->setValue(f.bar()->maximum() / 2);
    // Has to be read before the zoom: it is the character whose place is checked afterwards.
    const int centre_char = f.app.prompt_window()->get_center_char_pos();
    f.app.prompt_sync()->update_zoom_from_spin(3);
    // The requested 3 lies below the smallest zoom and is raised to 7.
    QCOMPARE(f.app.state()->zoom(), 7);
    // Nothing may be left for later: the view is centred by the time the call returns, so its
    // position can be measured directly.
    QVERIFY(!f.app.prompt_sync()->pending_centre());
    QCOMPARE(f.app.prompt_sync()->last_placement(), QStringLiteral("centered"));
    const int y = f.y_of(centre_char);
    const int half = f.view()->viewport()->height() / 2;
    QVERIFY2(std::abs(y - half) <= 10, qPrintable(QStringLiteral("y=%1 half=%2").arg(y).arg(half)));
}

void TestPromptSync::adjust_zoom_to_lines() {
    Fixture f(50);
    const int spacing = QFontMetrics(f.view()->font()).lineSpacing();
    // The extra half line keeps the count away from a boundary: a spacing of 20 gives a height of
    // 310, which holds 15 whole lines.
    f.app.prompt_window()->resize(800, 15 * spacing + spacing / 2);
    QCOMPARE(f.app.prompt_window()->get_visible_lines(), 15);
    QSignalSpy shown(f.app.state(), &PromptState::zoom_changed);
    f.app.prompt_sync()->adjust_zoom(10);
    QCOMPARE(f.app.state()->zoom(), 300);
    // One call gives one signal, with the final value, so listeners see no steps in between.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().first().toInt(), 300);
    // The visible-lines measure does not depend on the zoom.
    QCOMPARE(f.app.prompt_window()->get_visible_lines(), 15);
    // A request for zero lines can't be met and leaves the zoom alone.
    f.app.prompt_sync()->adjust_zoom(0);
    QCOMPARE(f.app.state()->zoom(), 300);
}

void TestPromptSync::typing_below_view_keeps_pixels() {
    Fixture f(300);
    f.bar()->setValue(f.bar()->maximum() / 3);
    const int before = f.bar()->value();
    QTextCursor c(f.app.html_edit()->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" and one more thing"));
    f.app.prompt_sync()->cancel_scheduled_update();
    f.app.prompt_sync()->update_prompt_html();
    // Exact equality is meant: text added below the view must not move it by a single pixel.
    QCOMPARE(f.bar()->value(), before);
    QVERIFY(f.view()->toPlainText().endsWith(QStringLiteral("one more thing")));
    // Either outcome is fine here, since both leave the visible text where it was.
    QVERIFY(f.app.prompt_sync()->last_placement() == QLatin1String("no-op") ||
            f.app.prompt_sync()->last_placement() == QLatin1String("in-after"));
}

void TestPromptSync::deleting_above_keeps_first_words_in_place() {
    Fixture f(300);
    f.bar()->setValue(f.bar()->maximum() / 2);
    const int top = f.view()->cursorForPosition(QPoint(0, 0)).position();
    // The position of these words changes when text above them is removed, so the words themselves
    // are kept as the key to find them again.
    const QString words = f.view()->toPlainText().mid(top, 64);
    const int y_before = f.y_of(top);
    // Remove the first paragraph, far above the view.
    QTextCursor c(f.app.html_edit()->document());
    // Selecting up to the next block takes the paragraph mark along, so the whole paragraph goes
    // and no empty one stays behind.
    c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    f.app.prompt_sync()->cancel_scheduled_update();
    f.app.prompt_sync()->update_prompt_html();
    // This finds the first occurrence, so the 64 characters must not appear earlier in the script.
    const int at = f.view()->toPlainText().indexOf(words);
    QVERIFY(at >= 0);
    // The scroll value itself has to change here, because the document above got shorter. What
    // must stay is the height of the words in the view, within a pixel of rounding.
    QVERIFY2(std::abs(f.y_of(at) - y_before) <= 1,
             qPrintable(QStringLiteral("%1 vs %2").arg(f.y_of(at)).arg(y_before)));
    QCOMPARE(f.app.prompt_sync()->last_placement(), QStringLiteral("anchor-exact"));
}

void TestPromptSync::linking_aligns_editor_data() {
    QTest::addColumn<double>("edit_rel");
    QTest::addColumn<double>("prompt_rel");
    QTest::addColumn<bool>("moves");
    // The rows lie 40 % and 0.5 % apart, one well above and one below the distance at which
    // linking moves the editor.
    QTest::newRow("10% against 50% moves") << 0.10 << 0.50 << true;
    QTest::newRow("0.5% apart stays") << 0.495 << 0.50 << false;
}

void TestPromptSync::linking_aligns_editor() {
    QFETCH(double, edit_rel);
    QFETCH(double, prompt_rel);
    QFETCH(bool, moves);
    Fixture f(300);
    f.app.resize(600, 500);
    QTest::qWait(10);
    QScrollBar* edit = f.app.custom_scrollbar();
    QScrollBar* prompt = f.app.prompt_scrollbar();
    // With a range above 1000, cutting a position to a whole number shifts it by less than 0.1 %,
    // so the small gap of 0.5 % survives the rounding.
    QVERIFY(edit->maximum() > 1000);
    QVERIFY(prompt->maximum() > 1000);
    edit->setValue(int(edit_rel * edit->maximum()));
    prompt->setValue(int(prompt_rel * prompt->maximum()));
    const int edit_before = edit->value();
    f.app.prompt_sync()->on_lock_toggled(true);
    if (moves) {
        // The expected value starts from where the prompt bar really stands, not from prompt_rel,
        // because setting the bar has already cut off the fraction.
        QCOMPARE(edit->value(), int(PromptSync::get_relative_scroll(prompt) * edit->maximum()));
    } else {
        QCOMPARE(edit->value(), edit_before);
    }
    f.app.prompt_sync()->on_lock_toggled(false);
}

void TestPromptSync::linked_prompt_scroll_moves_editor() {
    Fixture f(300);
    f.app.resize(600, 500);
    QTest::qWait(10);
    f.app.prompt_sync()->on_lock_toggled(true);
    // Scroll the prompt so paragraph 120 is its first block.
    const QTextBlock block = f.view()->document()->findBlockByNumber(120);
    // One pixel below the block's top edge, so that the previous block is certainly out of view
    // even when the edge is not a whole number.
    const int y = int(f.view()->document()->documentLayout()->blockBoundingRect(block).top()) + 1;
    f.app.prompt_scrollbar()->setValue(y);
    // The editor's top block is now paragraph 120 too.
    QCOMPARE(TeleprompterApp::get_top_visible_block_number(f.app.html_edit()), 121);
    // Unlinked, the editor stays.
    f.app.prompt_sync()->on_lock_toggled(false);
    const int edit_value = f.app.custom_scrollbar()->value();
    f.app.prompt_scrollbar()->setValue(y + 500);
    QCOMPARE(f.app.custom_scrollbar()->value(), edit_value);
}

void TestPromptSync::rebuild_hides_black_overlay_but_keeps_state() {
    Fixture f(3);
    f.app.on_black_screen_toggled(true);
    QVERIFY(f.app.prompt_window()->black_overlay->isVisible());
    f.app.prompt_sync()->update_prompt_html();
    // After a rebuild the overlay and the flag differ on purpose: the text becomes visible while
    // the state still says black. Code that needs to know what is on screen can't rely on the flag
    // alone.
    QVERIFY(!f.app.prompt_window()->black_overlay->isVisible());
    QVERIFY(f.app.state()->black_screen());
}

void TestPromptSync::invert_toggle_rebuilds() {
    Fixture f(3);
    QTextCursor c(f.view()->document());
    // A cursor reports the format of the character before it, so it must stand behind at least one
    // character of text.
    c.setPosition(2);
    QCOMPARE(c.charFormat().foreground().color(), QColor(Qt::white));
    f.app.prompt_sync()->on_invert_colors_toggled(false);
    // Taken anew from the view, as the rebuild may have replaced the document the old cursor
    // belongs to.
    c = QTextCursor(f.view()->document());
    c.setPosition(2);
    QVERIFY(c.charFormat().foreground().color() != QColor(Qt::white));
    QVERIFY(
        f.app.prompt_window()->central_widget->styleSheet().contains(QStringLiteral("#ffffff")));
}

void TestPromptSync::odd_documents_rebuild_data() {
    QTest::addColumn<QString>("html");
    // 1 << 20 is 1048576 letters with no place to break a line.
    QTest::newRow("1 MB paragraph without spaces")
        << QStringLiteral("<p>") + QString(1 << 20, QLatin1Char('w')) + QStringLiteral("</p>");
    QTest::newRow("empty document") << QString();
    QTest::newRow("only images") << QStringLiteral(
        "<p><img src=\"a.png\" width=\"40\" height=\"40\">"
        "<img src=\"missing.png\"></p>");
    QTest::newRow("only list items")
        << QStringLiteral("<ul><li>one</li><li>two</li></ul><ol><li>three</li></ol>");
    QTest::newRow("markup the parser rejects")
        << QStringLiteral("<<<p>>> <span style=\"font-size:\">x");
}

void TestPromptSync::odd_documents_rebuild() {
    QFETCH(QString, html);
    Fixture f(3);
    // Starts at the very end, so that a much shorter new document leaves the old scroll value out
    // of range and it has to be brought back.
    f.bar()->setValue(f.bar()->maximum());
    // Qt's own editor lays out an unbreakable megabyte in quadratic time;
    // what is under test here is the prompt rebuild, so the editor may wrap
    // anywhere.
    f.app.html_edit()->setWordWrapMode(QTextOption::WrapAnywhere);
    // The wrap mode must be set before this call, because loading the text can already start its
    // layout.
    f.app.html_edit()->setHtml(html);
    f.app.prompt_sync()->cancel_scheduled_update();
    f.app.prompt_sync()->update_prompt_html();
    QString shown = f.view()->toPlainText();
    // The prompt may hold zero-width spaces as places to break long words. They are not part of
    // the script, so they are taken out before the comparison.
    shown.remove(QChar(0x200B));
    QCOMPARE(shown, f.app.html_edit()->toPlainText());
    QVERIFY(f.bar()->value() >= 0 && f.bar()->value() <= f.bar()->maximum());
}

QTEST_MAIN(TestPromptSync)
#include "test_prompt_sync.moc"
