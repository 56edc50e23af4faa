/*
 * Renders the real prompt window to images and checks their pixels: colours, black screen, eyeline
 * markers, flips, text after edits and scrolls, and the context menu. The Rendered fixture starts
 * the program on temporary settings at a fixed prompt size, and its shot() supplies the images
 * that share() samples with the colour tests. The flip test compares whole images instead, taken
 * by shot_at() at the same scroll position. State changes go through the program's state object or
 * its handlers, and a test must make them before it takes the shot.
 */
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "main_window/teleprompter_app.h"
#include "prompt/eyeline_geometry.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "prompt/resizable_rect.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/image_difference.h"
#include "support/temp_settings.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QtTest>


using namespace qv;

namespace {

// Each test builds its own instance, so no toggle carries over to the next. No script is set here:
// tests that look for text either use what the program starts with or set their own. The settings
// come first so that they outlive the program.
struct Rendered {
    qvtest::TempSettings temp;
    TeleprompterApp app;
    Rendered() {
        app.show();
        // Let the queued start-up placement run before sizing the prompt.
        QTest::qWait(50);
        // Pixel rectangles in the tests, such as the text area of 600 by 560 at (100, 20), are
        // chosen for this size and have to change with it.
        app.prompt_window()->resize(800, 600);
        app.prompt_sync()->update_prompt_html();
        QTest::qWait(20);
    }
    QImage shot(const QString& name) {
        QImage image = app.prompt_window()->grab().toImage();
        // With the variable set to a directory, each shot is also written there under its name for
        // looking at; the checks use the returned image either way.
        const QString dir = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
        if (!dir.isEmpty()) {
            image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
        return image;
    }
};

// Share of pixels in a rectangle that satisfy a test.
template <typename F> double share(const QImage& image, const QRect& r, F f) {
    int hits = 0, total = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2) {
        for (int x = r.left(); x <= r.right(); x += 2) {
            hits += f(QColor(image.pixel(x, y)));
            ++total;
        }
    }
    return total ? double(hits) / total : 0.0;
}

// The limits leave out greys, such as the smoothed edges of letters, so the shares of black and
// white need not add up to 1.
bool is_black(const QColor& c) {
    return c.red() < 30 && c.green() < 30 && c.blue() < 30;
}
bool is_white(const QColor& c) {
    return c.red() > 225 && c.green() > 225 && c.blue() > 225;
}
bool is_green(const QColor& c) {
    // The blue range sets the marker's shade apart from pure green and from cyan: (0, 220, 120)
    // passes, while (0, 255, 0) and (0, 255, 255) do not.
    return c.green() > 200 && c.red() < 60 && c.blue() > 60 && c.blue() < 200;
}

// What the window shows over the view's viewport: the view with the window's
// background behind it and anything drawn over it.
QImage viewport_shot(TeleprompterApp& app) {
    PromptWindow* window = app.prompt_window();
    QWidget* viewport = window->current_edit->viewport();
    return window->grab(QRect(viewport->mapTo(window, QPoint(0, 0)), viewport->size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The view at scroll position `y`, reached by a step from the line above so
// the strips drawn for the first position serve the second.
QImage shot_at(TeleprompterApp& app, int y) {
    QScrollBar* bar = app.prompt_window()->current_edit->verticalScrollBar();
    bar->setValue(y - 1);
    // The image is dropped; grabbing it makes the view paint at y - 1, which is what fills the
    // strips.
    viewport_shot(app);
    bar->setValue(y);
    return viewport_shot(app);
}

} // namespace

class TestPromptRendering : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void inverted_white_on_black();
    void not_inverted_black_on_white();
    void black_screen_hides_everything();
    void play_marker_at_the_eyeline();
    void circle_indicator_ring();
    void flips_only_on_external();
    void flipped_view_is_the_straight_one_mirrored_data();
    void flipped_view_is_the_straight_one_mirrored();
    void edits_and_scrolls_never_show_stale_text();
    void context_menu_is_readable();
};

void TestPromptRendering::inverted_white_on_black() {
    Rendered r;
    const QImage image = r.shot(QStringLiteral("prompt_inverted"));
    // Most of the area is background, so the background colour needs more than 60 % while the thin
    // strokes of the text need only 3 %. The test with inverting switched off swaps the two
    // limits.
    const QRect text_area(100, 20, 600, 560);
    QVERIFY(share(image, text_area, is_black) > 0.6);
    QVERIFY(share(image, text_area, is_white) > 0.03);
}

void TestPromptRendering::not_inverted_black_on_white() {
    Rendered r;
    r.app.prompt_sync()->on_invert_colors_toggled(false);
    const QImage image = r.shot(QStringLiteral("prompt_not_inverted"));
    const QRect text_area(100, 20, 600, 560);
    QVERIFY(share(image, text_area, is_white) > 0.6);
    QVERIFY(share(image, text_area, is_black) > 0.03);
}

void TestPromptRendering::black_screen_hides_everything() {
    Rendered r;
    r.app.on_black_screen_toggled(true);
    const QImage image = r.shot(QStringLiteral("prompt_black_screen"));
    // An exact 1.0 is sound here: it holds only when every sampled pixel is black, so text or a
    // green marker left showing fails the test.
    QCOMPARE(share(image, image.rect().adjusted(0, 0, -1, -1), is_black), 1.0);
    r.app.on_black_screen_toggled(false);
    QVERIFY(share(r.shot(QStringLiteral("prompt_back")), QRect(100, 20, 600, 560), is_white) >
            0.03);
}

void TestPromptRendering::play_marker_at_the_eyeline() {
    Rendered r;
    const QImage image = r.shot(QStringLiteral("prompt_play_marker"));
    const QRect region = r.app.prompt_window()->eyeline_rect->geometry();
    const PlayMarkerSize size = play_marker_size(r.app.state()->eyeline().marker_scale);
    const QRect marker = play_marker_rect(0, region.y() + region.height() / 2, size);
    // Samples only the left half and the middle third of the marker's height, away from its edges.
    // A marker of 40 by 60 is tested over 18 by 20 pixels.
    QVERIFY(share(image, marker.adjusted(2, size.height / 3, -size.width / 2, -size.height / 3),
                  is_green) > 0.8);
    // Nothing green at the right edge.
    QCOMPARE(share(image, QRect(760, marker.y(), 36, marker.height()), is_green), 0.0);
}

void TestPromptRendering::circle_indicator_ring() {
    Rendered r;
    Eyeline eyeline = r.app.state()->eyeline();
    eyeline.shape = QStringLiteral("circle");
    r.app.state()->set_eyeline(eyeline);
    // The state holds the new shape; the views are then told to repaint so that the shot shows it.
    r.app.prompt_window()->repaint_views();
    const QImage image = r.shot(QStringLiteral("prompt_circle"));
    const QRect region = r.app.prompt_window()->eyeline_rect->geometry();
    const RingGeometry ring = ring_geometry(region, r.app.state()->eyeline().marker_scale);
    // The ring's top and bottom are green; its centre is not.
    const QPoint top(ring.bounds.center().x(), ring.bounds.top() + 1);
    const QPoint bottom(ring.bounds.center().x(), ring.bounds.bottom() - 1);
    QVERIFY(is_green(QColor(image.pixel(top))));
    QVERIFY(is_green(QColor(image.pixel(bottom))));
    QVERIFY(!is_green(QColor(image.pixel(ring.bounds.center()))));
}

void TestPromptRendering::flips_only_on_external() {
    Rendered r;
    // Set while the prompt is still on the desktop, so the first shot proves that the flips alone
    // change nothing.
    r.app.state()->set_flips({true, true});
    r.app.prompt_window()->repaint_views();
    const QRect region = r.app.prompt_window()->eyeline_rect->geometry();
    const PlayMarkerSize size = play_marker_size(r.app.state()->eyeline().marker_scale);
    const int cy = region.y() + region.height() / 2;
    // On the desktop the flips do nothing: the marker stays at the left.
    QImage image = r.shot(QStringLiteral("prompt_flip_desktop"));
    QVERIFY(share(image,
                  play_marker_rect(0, cy, size)
                      .adjusted(2, size.height / 3, -size.width / 2, -size.height / 3),
                  is_green) > 0.8);
    // On the external monitor the whole view turns: the marker is at the right,
    // at the mirrored height.
    r.app.state()->set_on_external(true);
    r.app.prompt_window()->repaint_views();
    image = r.shot(QStringLiteral("prompt_flip_external"));
    const int w = r.app.prompt_window()->current_edit->viewport()->width();
    const int h = r.app.prompt_window()->current_edit->viewport()->height();
    const QRect left = play_marker_rect(0, cy, size);
    // QRect's right() and bottom() are the last pixels inside, hence the - 1. In a view 800 wide,
    // a marker over x 0 to 39 lands at 800 - 39 - 1 = 760 and covers 760 to 799. The same holds
    // for the height.
    const QRect mirrored(w - left.right() - 1, h - left.bottom() - 1, left.width(), left.height());
    // The marker is now mirrored, so its full side is on the right: the left half is cut off and
    // only 2 pixels on the right.
    QVERIFY(share(image, mirrored.adjusted(size.width / 2, size.height / 3, -2, -size.height / 3),
                  is_green) > 0.8);
    QCOMPARE(share(image, left.adjusted(2, 2, -2, -2), is_green), 0.0);
    r.app.state()->set_on_external(false);
}

void TestPromptRendering::flipped_view_is_the_straight_one_mirrored_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<bool>("inverted");
    for (int zoom : {100, 400}) {
        const QByteArray z = QByteArray::number(zoom) + "%";
        // newRow() keeps its own copy of the name, so the temporary byte array may go at the end
        // of the statement.
        QTest::newRow(("horizontal at " + z).constData()) << zoom << true << false << true;
        QTest::newRow(("vertical at " + z).constData()) << zoom << false << true << true;
        QTest::newRow(("both at " + z).constData()) << zoom << true << true << true;
    }
    QTest::newRow("both at 400%, black on white") << 400 << true << true << false;
}

void TestPromptRendering::flipped_view_is_the_straight_one_mirrored() {
    QFETCH(int, zoom);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    QFETCH(bool, inverted);
    Rendered r;
    r.app.prompt_sync()->on_invert_colors_toggled(inverted);
    QStringList paragraphs;
    for (int i = 0; i < 120; ++i) {
        paragraphs
            << QStringLiteral("Paragraph %1 of the evening news, read at an even pace.").arg(i);
    }
    r.app.html_edit()->setPlainText(paragraphs.join('\n'));
    r.app.prompt_sync()->update_prompt_html();
    r.app.prompt_sync()->update_zoom_from_spin(zoom);
    // The order here is vertical first, the reverse of QImage::mirrored(horizontal, vertical)
    // below. The rows with a single flip are the ones that would catch a mix-up.
    r.app.state()->set_flips({vertical, horizontal});
    QScrollBar* bar = r.app.prompt_window()->current_edit->verticalScrollBar();
    // Past the first strips and not on a strip's edge, so the view shows
    // parts of several strips.
    const int y = NonScrollableTextEdit::TILE_HEIGHT * 2 + 77;
    // Without enough script the bar would clamp its value and both shots would be taken somewhere
    // other than y.
    QVERIFY(bar->maximum() > y);
    // The flips are already set but the prompt is on the desktop, so this is the unflipped
    // reference. An empty string from image_difference() means that the images match.
    const QImage straight = shot_at(r.app, y);
    // Text is not symmetric: a flip left undone cannot pass for one done.
    QVERIFY(!qvtest::image_difference(straight, straight.mirrored(horizontal, vertical)).isEmpty());
    r.app.state()->set_on_external(true);
    const QImage flipped = shot_at(r.app, y);
    r.shot(QStringLiteral("prompt_mirrored_") + QString::number(zoom));
    const QString difference = qvtest::image_difference(flipped, straight.mirrored(horizontal, vertical));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // And back on the desktop it is the straight view again.
    r.app.state()->set_on_external(false);
    // Fails if strips drawn for the flipped view are still used after the switch back.
    const QString back = qvtest::image_difference(shot_at(r.app, y), straight);
    QVERIFY2(back.isEmpty(), qPrintable(back));
}

void TestPromptRendering::edits_and_scrolls_never_show_stale_text() {
    Rendered r;
    const QRect text_area(100, 20, 600, 560);
    QVERIFY(share(r.shot(QStringLiteral("prompt_before_edit")), text_area, is_white) > 0.03);
    // A rebuilt document replaces every rendered strip.
    r.app.html_edit()->clear();
    r.app.prompt_sync()->update_prompt_html();
    // With the script empty not one sampled pixel may be white, so a single strip kept from the
    // old text shows up.
    QCOMPARE(share(r.shot(QStringLiteral("prompt_emptied")), text_area, is_white), 0.0);
    // Scrolling a long script shows the lines that are really there.
    QStringList lines;
    for (int i = 0; i < 200; ++i) {
        lines << (i == 150 ? QStringLiteral("MMMMMMMMMMMMMMMM") : QStringLiteral("."));
    }
    r.app.html_edit()->setPlainText(lines.join('\n'));
    r.app.prompt_sync()->update_prompt_html();
    const QImage top = r.shot(QStringLiteral("prompt_dots"));
    QVERIFY(share(top, text_area, is_white) < 0.05);
    NonScrollableTextEdit* view = r.app.prompt_window()->current_edit;
    QTextCursor c(view->document());
    c.setPosition(view->toPlainText().indexOf(QStringLiteral("MMMM")));
    // cursorRect() is relative to the viewport, so each pass scrolls by the distance still
    // missing: at y 5200 the bar moves by 5000, and once the line is at 200 further passes add 0.
    // The comparison after the loop requires that it has settled.
    for (int i = 0; i < 4; ++i) {
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() +
                                            view->cursorRect(c).y() - 200);
    }
    QCOMPARE(view->cursorRect(c).y(), 200);
    const QImage scrolled = r.shot(QStringLiteral("prompt_scrolled_to_m"));
    QVERIFY(share(scrolled, QRect(100, 200, 600, 60), is_white) > 0.2);
    // The limit depends on the height of the view and not on the length of the script. With strips
    // 256 high, a view of 600 would allow 600 / 256 + 6 = 8.
    QVERIFY(view->cached_tile_count() <=
            (view->viewport()->height() / NonScrollableTextEdit::TILE_HEIGHT + 6));
}

void TestPromptRendering::context_menu_is_readable() {
    Rendered r;
    QWidget* viewport = r.app.prompt_window()->current_edit->viewport();
    // Looked at while it is open, whether the menu runs its own loop or not.
    QImage menu_image;
    // Started before the event is sent, because a menu with its own loop would hold up sendEvent()
    // until it closes. Closing it here ends that loop. If no popup is open by then, the image
    // stays null and the wait below fails.
    QTimer::singleShot(100, [&menu_image] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menu_image = menu->grab().toImage();
            menu->close();
        }
    });
    // sendEvent() delivers at once and does not take ownership, so the event can live on the
    // stack.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(200, 200),
                            viewport->mapToGlobal(QPoint(200, 200)));
    QApplication::sendEvent(viewport, &event);
    QTRY_VERIFY(!menu_image.isNull());
    const QString dir = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!dir.isEmpty()) {
        menu_image.save(dir + QStringLiteral("/prompt_context_menu.png"));
    }
    // A light menu with dark text, as everywhere else in the program.
    const auto light = [](const QColor& c) { return c.lightness() > 200; };
    const auto dark = [](const QColor& c) { return c.lightness() < 80; };
    // Leaves out the menu's border: 2 pixels at the left and top, 3 at the right and bottom.
    const QRect all = menu_image.rect().adjusted(2, 2, -3, -3);
    QVERIFY2(share(menu_image, all, light) > 0.6,
             qPrintable(QString::number(share(menu_image, all, light))));
    // The letters cover little of a menu, so half a percent of dark pixels is enough to show that
    // there is text.
    QVERIFY(share(menu_image, all, dark) > 0.005);
}

QTEST_MAIN(TestPromptRendering)
#include "test_prompt_rendering.moc"
