/*
 * Checks window placement, zoom, mirroring and hot-plug on a virtual X desktop with two monitors.
 * The in-process cases build a Running, load a long script with start(), move the prompt out with
 * send(), then compare window geometry, manager state and screenshots with what was recorded
 * before. The last case launches the real program as its own process and judges it by its log and
 * its window. The cases share one X server through g_x, so init() restores the second monitor
 * before each. main() must bring that server up before the application object exists.
 */
#include "editor/custom_text_edit.h"
#include "editor/editor_pair.h"
#include "main_window/teleprompter_app.h"
#include "prompt/display_manager.h"
#include "prompt/mirror_window.h"
#include "prompt/output_view.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "state/app_services.h"
#include "state/prompt_state.h"
#include "support/program_run.h"
#include "support/temp_settings.h"
#include "support/xorg_dummy.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace qv;

// Runs a helper that checks as it goes and stops the test when it failed.
#define STEP(call)                                                                                 \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed()) {                                                          \
            return;                                                                                \
        }                                                                                          \
    } while (0)

namespace {

// Not owned: main() points it at a local object before the cases run, and that object outlives
// them.
qvtest::XorgDummy* g_x = nullptr;

// A script long enough to fill the external monitor at any zoom used here.
QString long_script() {
    QStringList paragraphs;
    for (int i = 1; i <= 60; ++i) {
        paragraphs << QStringLiteral("<p>Line %1: the quick brown fox jumps over the lazy dog "
                                     "while the talent reads on.</p>")
                          .arg(i);
    }
    return paragraphs.join(QString());
}

// A widget has no window handle until its native window exists. The empty name returned then
// equals neither monitor's name, so a polled comparison simply tries again.
QString screen_of(QWidget* w) {
    return w->windowHandle() && w->windowHandle()->screen() ? w->windowHandle()->screen()->name()
                                                            : QString();
}

// Text lines of the prompt's document that fit in its viewport (the height
// of the viewport over the height of one line of the script's text).
double prompt_text_lines(PromptWindow* pw) {
    NonScrollableTextEdit* view = pw->current_edit;
    QTextDocument* doc = view->document();
    // The first block with visible text and a finished layout decides the result. Empty or not yet
    // laid out blocks are passed over because they have no line to measure.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b.text().trimmed().isEmpty() || !b.layout() || b.layout()->lineCount() == 0) {
            continue;
        }
        const double h = b.layout()->lineAt(0).height();
        return h > 0 ? view->viewport()->height() / h : 0.0;
    }
    // Nothing laid out counts as zero lines, which the "more than 5" check in the mirror case
    // turns into a failure.
    return 0.0;
}

// Mean absolute grey difference of two pictures brought to the same size.
double grey_difference(const QImage& a, const QImage& b) {
    // 320x180 has the 16:9 shape of the external monitor. Shrinking both pictures smoothly evens
    // out the differences that come from rendering the same text at two sizes. Both images must be
    // non-null, since a null one has no rows to read.
    const QSize size(320, 180);
    const QImage x = a.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int j = 0; j < size.height(); ++j) {
        const uchar* px = x.constScanLine(j);
        const uchar* py = y.constScanLine(j);
        for (int i = 0; i < size.width(); ++i) {
            sum += std::abs(int(px[i]) - int(py[i]));
        }
    }
    // The scale runs from 0 for equal pictures to 255 for black against white.
    return sum / (size.width() * size.height());
}

// Share of bright (text) pixels: a check that a region shows text at all.
double bright_share(const QImage& image) {
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    qint64 bright = 0;
    for (int j = 0; j < g.height(); ++j) {
        const uchar* p = g.constScanLine(j);
        for (int i = 0; i < g.width(); ++i) {
            // The comparison adds 1 for a pixel brighter than 128 and 0 otherwise.
            bright += p[i] > 128;
        }
    }
    // A null image has no pixels, so the divisor becomes 1 and the share 0. A failed screenshot
    // therefore fails a "> 0.02" check instead of dividing by zero.
    return double(bright) / std::max(1, g.width() * g.height());
}

// The program in-process on the two-monitor desktop, with stand-ins for the
// toolbar's two display buttons.
struct Running {
    // Declaration order matters: the settings are constructed before the application window and
    // destroyed after it.
    qvtest::TempSettings settings;
    TeleprompterApp app;
    QPushButton external_button;
    QPushButton full_screen_button;

    // The buttons are handed over before the refresh, so that the cases can read the enabled state
    // and tool tips from them.
    Running() {
        app.displays()->set_toolbar_buttons(&external_button, &full_screen_button);
        app.displays()->update_external_buttons();
        app.show();
    }
    PromptWindow* prompt() { return app.prompt_window(); }
    VideoFeedWindow* mirror() { return app.displays()->video_feed_window(); }
};

} // namespace

// The displays on two real monitors (Xorg dummy driver, openbox): a 1280x800
// laptop DUMMY0 and a 1920x1080 external DUMMY1, hot-plugged with xrandr.
class TestTwoMonitors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init() before and cleanup() after each of the test slots below.
    void init();
    void cleanup();
    void detects_external_and_takes_its_shape();
    void send_mirror_flip_and_back();
    void unplug_brings_prompt_back_and_replug_enables_button();
    void poll_notices_monitors_without_signals();
    void escape_leaves_every_full_screen_state();
    void prompt_follows_main_window_only_on_desktop();
    void real_program_follows_hotplug();

private:
    // start() and send() use checking macros, which on failure return from the helper alone. Call
    // them through STEP, or the case would run on after a failed setup.
    void start(Running& r);
    void send(Running& r);
    QImage shot(const QString& step);
    QImage region(const QImage& image, const QRect& r) const { return image.copy(r); }
    QString shot_dir() const;
    // Deleted together with the test object, so screenshots stored here do not outlast the run.
    QTemporaryDir shots_;
};

// Setting QV_KEEP_SCREENSHOTS to a directory sends the pictures there instead of to the temporary
// one.
QString TestTwoMonitors::shot_dir() const {
    const QString keep = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    return keep.isEmpty() ? shots_.path() : keep;
}

// Returns a picture of the whole desktop, so a window's global geometry can be used directly to
// cut it out with region(). Pending events are handled and the window system synchronised first,
// and the 150 ms leave time for the result to reach the screen. A failed capture gives a null
// image, which callers test for.
QImage TestTwoMonitors::shot(const QString& step) {
    QApplication::processEvents();
    QApplication::sync();
    QTest::qWait(150);
    const QString path = QDir(shot_dir()).filePath(step + QStringLiteral(".png"));
    if (!g_x->screenshot(path)) {
        return QImage();
    }
    return QImage(path);
}

// Needed because a case that stops between unplugging and replugging leaves one monitor behind for
// the next.
void TestTwoMonitors::init() {
    // Every case starts with both monitors connected.
    if (QGuiApplication::screens().size() < 2) {
        QVERIFY(g_x->plug_external());
        // The plug-in happens in the X server and reaches Qt later as events, so the screen count
        // is polled.
        QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::screens().size(), 2, 5000);
    }
}

void TestTwoMonitors::cleanup() {
    // The case's local Running is already destroyed here; the short wait lets events left over
    // from it drain before the next case starts.
    QTest::qWait(50);
}

void TestTwoMonitors::start(Running& r) {
    // Both windows must be on the screen first, because the geometry and screenshot checks mean
    // nothing for unexposed windows.
    QVERIFY(QTest::qWaitForWindowExposed(&r.app));
    QVERIFY(QTest::qWaitForWindowExposed(r.prompt()));
    // The script goes in through the editor, so the prompt receives it the way it receives typed
    // text.
    r.app.html_edit()->setHtml(long_script());
    // Placement is queued at construction; the rebuild is debounced.
    QTRY_VERIFY_WITH_TIMEOUT(r.app.displays()->prompt_placed(), 5000);
    // Seeing the script's own first words proves that the rebuild has reached the prompt, not
    // merely that the prompt has some text.
    QTRY_VERIFY_WITH_TIMEOUT(
        r.prompt()->current_edit->toPlainText().startsWith(QStringLiteral("Line 1:")), 5000);
}

void TestTwoMonitors::send(Running& r) {
    // The same handler sends the prompt out and brings it back, so send() must be called while the
    // prompt is on the laptop.
    r.app.displays()->on_external_monitor_button_clicked();
    // Full-screen flag, screen and geometry are awaited together because the window manager
    // applies them asynchronously and one can be right before the others.
    QTRY_VERIFY_WITH_TIMEOUT(r.prompt()->isFullScreen() && screen_of(r.prompt()) == "DUMMY1" &&
                                 r.prompt()->geometry() == QRect(1280, 0, 1920, 1080),
                             5000);
    // The zoom is carried 100 ms later; the final figures are logged at 200.
    QTest::qWait(500);
}

void TestTwoMonitors::detects_external_and_takes_its_shape() {
    Running r;
    STEP(start(r));
    DisplayManager* d = r.app.displays();
    QVERIFY(d->external_screen());
    QCOMPARE(d->external_screen()->name(), QStringLiteral("DUMMY1"));
    // The external monitor lies directly to the right of the 1280-pixel laptop, hence x = 1280.
    QCOMPARE(*d->external_geometry(), QRect(1280, 0, 1920, 1080));
    // The laptop preview keeps its width (the middle third of 1280) and takes
    // the external monitor's shape: 426 x 1080 / 1920.
    QVERIFY(r.prompt()->maintain_aspect_ratio);
    // 1280 / 3 is cut to 426, which is both the left edge and the width. 426 x 1080 / 1920 = 239.6
    // is cut to 239.
    QTRY_COMPARE(r.prompt()->geometry(), QRect(426, 0, 426, 239));
    QCOMPARE(screen_of(r.prompt()), QStringLiteral("DUMMY0"));
    QVERIFY(r.external_button.isEnabled());
    QCOMPARE(r.external_button.toolTip(), QStringLiteral("Connect to external monitor"));
    QVERIFY(!r.mirror()->isVisible());
    QVERIFY(!r.app.state()->on_external());
    // The anchor is the prompt itself while it is on the laptop; after a send it becomes the
    // mirror.
    QCOMPARE(d->get_scroll_anchor_window(), static_cast<QWidget*>(r.prompt()));
    QVERIFY(!shot(QStringLiteral("01_start")).isNull());
}

void TestTwoMonitors::send_mirror_flip_and_back() {
    Running r;
    STEP(start(r));
    PromptWindow* pw = r.prompt();
    pw->resize(853, 600);
    // The requested height of 600 does not survive the aspect lock: 853 x 1080 / 1920 = 479.8, cut
    // to 479.
    QTRY_COMPARE(pw->size(), QSize(853, 479));
    // What is recorded next is the yardstick for the whole round trip, so the resize has to settle
    // first.
    QTest::qWait(300);
    const QRect laptop_geometry = pw->geometry();
    const double lines_before = prompt_text_lines(pw);
    // Without this floor, two failed measurements of 0 lines would agree with each other in the
    // comparisons below.
    QVERIFY(lines_before > 5);

    // The spy records only what is emitted after it is created, so it has to precede the send.
    QSignalSpy anchor(r.app.displays(), &DisplayManager::scroll_anchor_changed);
    STEP(send(r));
    QVERIFY(r.app.state()->on_external());
    QVERIFY(!r.full_screen_button.isEnabled());
    QCOMPARE(r.external_button.toolTip(), QStringLiteral("Disconnect from external monitor"));
    // The mirror takes the prompt's place on the laptop and carries the panel.
    QVERIFY(r.mirror()->isVisible());
    QCOMPARE(screen_of(r.mirror()), QStringLiteral("DUMMY0"));
    QCOMPARE(r.mirror()->geometry(), laptop_geometry);
    // The preview is one of the prompt's outputs: the prompt's words at its
    // reading line.
    {
        const int reading = pw->reading_position();
        // The check compares character positions in the script, not pixels, so it holds although
        // the two windows differ in size. The extra 1 accepts a position just past the line's last
        // character: a line spanning 100 to 140 allows 100 to 141.
        const auto [first, last] = r.mirror()->view->reading_line_span();
        QVERIFY2(first <= reading && reading <= last + 1,
                 qPrintable(QStringLiteral("prompt reads %1, preview's line %2-%3")
                                .arg(reading)
                                .arg(first)
                                .arg(last)));
    }
    QCOMPARE(r.app.displays()->get_scroll_anchor_window(), static_cast<QWidget*>(r.mirror()));
    QVERIFY(!anchor.isEmpty());
    // The signal may fire more than once during the move; the last value is the one that must name
    // the mirror.
    QCOMPARE(anchor.last().at(0).value<QWidget*>(), static_cast<QWidget*>(r.mirror()));
    // Kiosk presentation: above every other window, full screen.
    const QString state =
        g_x->run(QStringLiteral("xprop"),
                 {QStringLiteral("-id"), QString::number(pw->windowHandle()->winId()),
                  QStringLiteral("_NET_WM_STATE")});
    // xprop reads the state the window system holds for this window, which Qt's own flags do not
    // prove.
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(state));
    QVERIFY2(state.contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")), qPrintable(state));
    // About as many lines of the script on the external monitor as on the laptop.
    const double lines_external = prompt_text_lines(pw);
    // The tolerance is 15 percent but at least 2 lines: 12 lines on the laptop allow 2 either way,
    // 20 lines allow 3.
    QVERIFY2(
        std::abs(lines_external - lines_before) <= std::max(2.0, 0.15 * lines_before),
        qPrintable(
            QStringLiteral("laptop %1 lines, external %2").arg(lines_before).arg(lines_external)));

    // The mirror shows what the external monitor shows.
    const QImage s0 = shot(QStringLiteral("02_external"));
    QVERIFY(!s0.isNull());
    const QRect external(1280, 0, 1920, 1080);
    const QImage prompt0 = region(s0, external);
    const QImage mirror0 = region(s0, r.mirror()->geometry());
    // Two blank pictures would match perfectly, so text has to be present before the comparison
    // counts.
    QVERIFY2(bright_share(prompt0) > 0.02, "no text on the external monitor");
    const double same = grey_difference(mirror0, prompt0);
    // Mirroring both ways equals a half turn. It gives a contrast value made of the same text and
    // brightness in the wrong orientation.
    const double turned = grey_difference(mirror0, prompt0.mirrored(true, true));
    // A low difference alone could come from sparse text, so the turned picture must also differ
    // more than three times as much: a match of 4 needs a turned value above 12.
    QVERIFY2(same < 8 && same * 3 < turned,
             qPrintable(
                 QStringLiteral("mirror vs prompt %1, vs turned prompt %2").arg(same).arg(turned)));

    // Nothing of the mirror's own over the picture: its corner (where it is
    // resized from) looks like the external monitor's corner, not a square.
    {
        const QRect m = r.mirror()->geometry();
        auto mean_grey = [](const QImage& image) {
            const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
            qint64 sum = 0;
            for (int y = 0; y < g.height(); ++y) {
                for (int x = 0; x < g.width(); ++x) {
                    sum += g.constScanLine(y)[x];
                }
            }
            return double(sum) / std::max(1, g.width() * g.height());
        };
        // right() and bottom() are the last pixels inside a QRect, so subtracting 19 with a size
        // of 20 covers exactly the corner. On the external monitor that is x 3180 to 3199 and y
        // 1060 to 1079.
        const double corner = mean_grey(region(s0, QRect(m.right() - 19, m.bottom() - 19, 20, 20)));
        const double external_corner =
            mean_grey(region(s0, QRect(external.right() - 19, external.bottom() - 19, 20, 20)));
        // The limit is loose because 20 pixels of the smaller mirror cover a larger part of the
        // script than 20 pixels of the external monitor.
        QVERIFY2(std::abs(corner - external_corner) < 40,
                 qPrintable(QStringLiteral("mirror corner grey %1, external corner %2")
                                .arg(corner)
                                .arg(external_corner)));
    }

    // Both flips: upside down and mirrored on the glass, the mirror still reads.
    r.app.state()->set_flips({true, true});
    pw->repaint_views();
    QTest::qWait(200);
    const QImage s1 = shot(QStringLiteral("03_external_flipped"));
    const QImage prompt1 = region(s1, external);
    const QImage mirror1 = region(s1, r.mirror()->geometry());
    // The earlier unflipped picture, turned by half, is the expected result, so text and scroll
    // position must not have changed since it was taken.
    const double rotated = grey_difference(prompt1, prompt0.mirrored(true, true));
    const double unrotated = grey_difference(prompt1, prompt0);
    QVERIFY2(
        rotated < 8 && rotated * 3 < unrotated,
        qPrintable(
            QStringLiteral("flipped vs turned %1, vs unturned %2").arg(rotated).arg(unrotated)));
    // The mirror is compared with its own earlier picture: it has to stay as it was and clearly
    // not match a turned copy.
    const double mirror_change = grey_difference(mirror1, mirror0);
    QVERIFY2(mirror_change < 8 &&
                 mirror_change * 3 < grey_difference(mirror1, mirror0.mirrored(true, true)),
             qPrintable(QStringLiteral("mirror changed by %1").arg(mirror_change)));

    // The wheel over the mirror scrolls the prompt itself.
    QScrollBar* bar = pw->current_edit->verticalScrollBar();
    const int scroll_before = bar->value();
    // Sent to the window itself: a synthetic event does not travel up from the
    // picture the way a real one does.
    QWidget* picture = r.mirror();
    // A vertical angle delta of -120 is one wheel notch downwards, so the scroll bar's value has
    // to grow.
    QWheelEvent wheel(QPointF(50, 50), QPointF(picture->mapToGlobal(QPoint(50, 50))), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(picture, &wheel);
    QTRY_VERIFY(bar->value() > scroll_before);

    // Back with the same button: the prompt's place, no kiosk, no mirror.
    r.app.displays()->on_external_monitor_button_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(!pw->isFullScreen() && screen_of(pw) == "DUMMY0", 5000);
    // The place to return to is the resized one recorded before the send, not the startup tiling.
    QTRY_COMPARE_WITH_TIMEOUT(pw->geometry(), laptop_geometry, 5000);
    QVERIFY(!r.app.state()->on_external());
    QVERIFY(!r.mirror()->isVisible());
    QVERIFY(r.full_screen_button.isEnabled());
    QVERIFY(pw->maintain_aspect_ratio);
    QCOMPARE(r.app.displays()->get_scroll_anchor_window(), static_cast<QWidget*>(pw));
    // Geometry can be right before the later steps of the move are over, so window state and line
    // count are read after a pause.
    QTest::qWait(900);
    const QString back_state =
        g_x->run(QStringLiteral("xprop"),
                 {QStringLiteral("-id"), QString::number(pw->windowHandle()->winId()),
                  QStringLiteral("_NET_WM_STATE")});
    // If this flag stayed set, the prompt would keep covering the other windows on the laptop.
    QVERIFY2(!back_state.contains(QStringLiteral("_NET_WM_STATE_ABOVE")), qPrintable(back_state));
    const double lines_back = prompt_text_lines(pw);
    QVERIFY2(
        std::abs(lines_back - lines_before) <= std::max(2.0, 0.15 * lines_before),
        qPrintable(QStringLiteral("before %1 lines, back %2").arg(lines_before).arg(lines_back)));

    // On the laptop the flip settings change nothing.
    const QImage l1 = region(shot(QStringLiteral("04_back_flips_on")), pw->geometry());
    // The picture just taken had both flips still on. The next has them off, with window and text
    // otherwise unchanged.
    r.app.state()->set_flips({false, false});
    pw->repaint_views();
    const QImage l0 = region(shot(QStringLiteral("05_back_flips_off")), pw->geometry());
    // Guards the comparison below against two blank pictures.
    QVERIFY(bright_share(l0) > 0.02);
    // The limit is tighter than for the mirror because both pictures show the same window at the
    // same size.
    QVERIFY2(
        grey_difference(l1, l0) < 2,
        qPrintable(QStringLiteral("laptop prompt changed by %1").arg(grey_difference(l1, l0))));
}

void TestTwoMonitors::unplug_brings_prompt_back_and_replug_enables_button() {
    Running r;
    STEP(start(r));
    PromptWindow* pw = r.prompt();
    // A size other than the startup one shows that the return restores the recorded geometry and
    // not a default.
    pw->resize(853, 600);
    QTRY_COMPARE(pw->size(), QSize(853, 479));
    QTest::qWait(300);
    const QRect laptop_geometry = pw->geometry();
    const double lines_before = prompt_text_lines(pw);
    STEP(send(r));
    const double lines_external = prompt_text_lines(pw);
    QVERIFY(!shot(QStringLiteral("06_before_unplug")).isNull());

    QVERIFY(g_x->unplug_external());
    // Nothing here presses the button: the return has to come from the program's own reaction to
    // the lost monitor.
    QTRY_VERIFY_WITH_TIMEOUT(!r.app.state()->on_external(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!pw->isFullScreen() && screen_of(pw) == "DUMMY0", 5000);
    QTRY_COMPARE_WITH_TIMEOUT(pw->geometry(), laptop_geometry, 5000);
    QVERIFY(pw->isVisible());
    QVERIFY(!r.mirror()->isVisible());
    QVERIFY(!r.app.displays()->external_screen());
    QVERIFY(!r.external_button.isEnabled());
    QCOMPARE(r.external_button.toolTip(), QStringLiteral("No external monitor detected"));
    QCOMPARE(r.external_button.statusTip(), QStringLiteral("No external monitor detected"));
    // With no external monitor there is no shape to keep, so the lock is off. After a return by
    // button it stays on.
    QVERIFY(!pw->maintain_aspect_ratio);
    QTest::qWait(900);
    const double lines_back = prompt_text_lines(pw);
    // The count is held against both earlier ones, so two small drifts in the same direction
    // cannot add up unnoticed.
    QVERIFY2(std::abs(lines_back - lines_external) <= std::max(2.0, 0.15 * lines_external) &&
                 std::abs(lines_back - lines_before) <= std::max(2.0, 0.15 * lines_before),
             qPrintable(QStringLiteral("laptop %1, external %2, back %3")
                            .arg(lines_before)
                            .arg(lines_external)
                            .arg(lines_back)));
    const QImage unplugged = shot(QStringLiteral("07_unplugged"));
    // The whole-desktop picture shrinking to the laptop's size shows that the X server really
    // dropped the monitor.
    QCOMPARE(unplugged.size(), QSize(1280, 800));
    QVERIFY(bright_share(region(unplugged, pw->geometry())) > 0.02);

    QVERIFY(g_x->plug_external());
    QTRY_VERIFY_WITH_TIMEOUT(r.external_button.isEnabled(), 5000);
    QCOMPARE(r.external_button.toolTip(), QStringLiteral("Connect to external monitor"));
    QCOMPARE(r.app.displays()->external_screen()->name(), QStringLiteral("DUMMY1"));
    // Plugging back in makes the button usable again but does not send the prompt out by itself.
    QVERIFY(!r.app.state()->on_external());
    QVERIFY(!shot(QStringLiteral("08_replugged")).isNull());
}

void TestTwoMonitors::poll_notices_monitors_without_signals() {
    Running r;
    STEP(start(r));
    DisplayManager* d = r.app.displays();
    // Only the 2-second poll is left to notice the change.
    QObject::disconnect(qGuiApp, &QGuiApplication::screenAdded, d, nullptr);
    // A null slot removes all connections from this signal to the display manager.
    QObject::disconnect(qGuiApp, &QGuiApplication::screenRemoved, d, nullptr);
    QVERIFY(d->external_screen());
    QVERIFY(g_x->unplug_external());
    // 4.5 seconds cover two full poll periods with some slack, so a change that falls just after
    // one poll is still seen in time.
    QTRY_VERIFY_WITH_TIMEOUT(!d->external_screen() && !r.external_button.isEnabled(), 4500);
    QVERIFY(g_x->plug_external());
    QTRY_VERIFY_WITH_TIMEOUT(d->external_screen() && r.external_button.isEnabled(), 4500);
    QCOMPARE(d->external_screen()->name(), QStringLiteral("DUMMY1"));
}

void TestTwoMonitors::escape_leaves_every_full_screen_state() {
    Running r;
    STEP(start(r));
    PromptWindow* pw = r.prompt();
    QTest::qWait(200);
    // Geometry and zoom from here are the state that the escapes below have to restore.
    const QRect desktop = pw->geometry();
    const int zoom = r.app.state()->zoom();

    // Laptop full screen, then Escape.
    r.app.displays()->make_prompt_full_screen();
    QTRY_VERIFY2_WITH_TIMEOUT(pw->isFullScreen() && pw->geometry() == QRect(0, 0, 1280, 800),
                              qPrintable(QStringLiteral("full screen %1, geometry %2,%3 %4x%5")
                                             .arg(pw->isFullScreen())
                                             .arg(pw->x())
                                             .arg(pw->y())
                                             .arg(pw->width())
                                             .arg(pw->height())),
                              5000);
    QTest::qWait(300);
    // The prompt went from 426 to 1280 pixels wide, so the zoom must have grown with it.
    QVERIFY(r.app.state()->zoom() > zoom);
    QVERIFY(!shot(QStringLiteral("09_laptop_full_screen")).isNull());
    QTest::keyClick(pw, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!pw->isFullScreen() && pw->geometry() == desktop, 5000);
    // The zoom has to come back to the exact earlier value, not merely close to it.
    QTRY_COMPARE(r.app.state()->zoom(), zoom);
    QVERIFY(pw->maintain_aspect_ratio);

    // External, then Escape on the prompt.
    STEP(send(r));
    // Full screen is refused while the prompt is on the external monitor.
    r.app.displays()->make_prompt_full_screen();
    // A fixed wait, because the point is that nothing happens: a polled check would pass at once,
    // before a wrongly accepted request could show.
    QTest::qWait(100);
    QVERIFY(r.app.state()->on_external());
    QCOMPARE(pw->geometry(), QRect(1280, 0, 1920, 1080));
    QTest::keyClick(pw, Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(
        !r.app.state()->on_external() && !pw->isFullScreen() && pw->geometry() == desktop, 5000);

    // External, then Escape where the operator looks: the mirror.
    STEP(send(r));
    QTest::keyClick(r.mirror(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!r.app.state()->on_external() && pw->geometry() == desktop, 5000);
    QVERIFY(!r.mirror()->isVisible());

    // Laptop full screen, then external: back returns to the desktop window.
    r.app.displays()->make_prompt_full_screen();
    QTRY_VERIFY_WITH_TIMEOUT(pw->isFullScreen(), 5000);
    QTest::qWait(300);
    r.app.displays()->on_external_monitor_button_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(
        screen_of(pw) == "DUMMY1" && pw->geometry() == QRect(1280, 0, 1920, 1080), 5000);
    QTest::qWait(300);
    // A single call has to undo both the external placement and the full screen that came before
    // it.
    r.app.displays()->exit_any_fullscreen_state(QStringLiteral("escape_failsafe"));
    QTRY_VERIFY_WITH_TIMEOUT(
        !r.app.state()->on_external() && screen_of(pw) == "DUMMY0" && !pw->isFullScreen(), 5000);
    // Only containment in the laptop's area is required here, unlike the exact geometry demanded
    // above.
    QVERIFY(QRect(0, 0, 1280, 800).contains(pw->geometry()));
    QVERIFY(!shot(QStringLiteral("10_after_escapes")).isNull());
}

void TestTwoMonitors::prompt_follows_main_window_only_on_desktop() {
    Running r;
    STEP(start(r));
    PromptWindow* pw = r.prompt();
    // The offset is optional and must hold a value before it is dereferenced on the next line.
    QVERIFY(r.app.displays()->follow_offset());
    const QPoint offset = *r.app.displays()->follow_offset();
    r.app.move(r.app.pos() + QPoint(40, 30));
    // The distance between the windows is kept: with an offset of (426, 0), a main window moved to
    // (40, 30) puts the prompt at (466, 30).
    QTRY_COMPARE_WITH_TIMEOUT(pw->pos(), r.app.pos() + offset, 5000);

    // Growing the main window towards the prompt: it snaps to the new edge.
    const QRect before = pw->frameGeometry();
    r.app.resize(r.app.width() + 50, r.app.height());
    // Left edge plus frame width is the first column past the main window: a frame at x 40 and 476
    // wide puts the prompt at 516. Frame geometry is used so that window borders count.
    QTRY_COMPARE_WITH_TIMEOUT(pw->frameGeometry().x(),
                              r.app.frameGeometry().x() + r.app.frameGeometry().width(), 5000);
    QCOMPARE(pw->frameGeometry().y(), before.y());

    // On the external monitor the prompt stays put whatever the editor does.
    STEP(send(r));
    r.app.move(r.app.pos() + QPoint(20, 20));
    r.app.resize(r.app.width() + 30, r.app.height());
    // The prompt must not react, so time is given for a wrong move to appear before its geometry
    // is checked.
    QTest::qWait(500);
    QCOMPARE(pw->geometry(), QRect(1280, 0, 1920, 1080));
    QVERIFY(pw->isFullScreen());
}

void TestTwoMonitors::real_program_follows_hotplug() {
    QVERIFY(!qvtest::ProgramRun::program_path().isEmpty());
    // Declared before the program run, so the directory outlives the object that uses it.
    QTemporaryDir home;
    qvtest::ProgramRun run(qvtest::ProgramRun::environment_for(g_x->display(), home.path()));
    QVERIFY(run.start());
    QVERIFY2(run.wait_for_line(QStringLiteral("[MAIN] event loop running")),
             qPrintable(run.lines().join('\n')));
    QVERIFY(run.wait_for_line(
        QStringLiteral("Positioned prompt window in middle third (startup tiling)")));
    // Counts matches over the log so far. A repeated message is recognised by its count rising
    // above an earlier one.
    auto count = [&run](const QString& text) { return run.lines().filter(text).size(); };
    const QString chose_external = QStringLiteral("external=DUMMY1 geom=(1280, 0, 1920x1080)");
    QVERIFY(count(chose_external) >= 1);

    // The prompt window as the window system sees it: the middle third, in
    // the external monitor's shape.
    const QString id =
        g_x->run(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                  QStringLiteral("^Quorvelith v1\\.1\\.3 Prompt$")});
    // The search may print several window ids, one per line; the first is the one used below.
    QVERIFY(!id.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(g_x->run(QStringLiteral("xdotool"),
                                      {QStringLiteral("getwindowgeometry"), id.section('\n', 0, 0)})
                                 .contains(QStringLiteral("Geometry: 426x239")),
                             5000);
    QVERIFY(!shot(QStringLiteral("11_program_start")).isNull());

    QVERIFY(g_x->unplug_external());
    QTRY_VERIFY_WITH_TIMEOUT(count(QStringLiteral("; external=None")) >= 1, 5000);
    // Taken after the unplug, so that only a line caused by plugging back in can raise it.
    const int chosen_before = count(chose_external);
    QVERIFY(!shot(QStringLiteral("12_program_unplugged")).isNull());
    QVERIFY(g_x->plug_external());
    QTRY_VERIFY_WITH_TIMEOUT(count(chose_external) > chosen_before, 5000);
    // Covers the whole log, startup and both monitor changes included.
    QVERIFY(count(QStringLiteral("update_monitor_info failed")) == 0);
}

int main(int argc, char** argv) {
    // The X server must exist before the application connects to it.
    qvtest::XorgDummy x;
    // Without the desktop no case can run, so the program ends with a failing exit code instead of
    // reporting success.
    if (!x.ok()) {
        std::fprintf(stderr, "two-monitor desktop did not start: %s\n", qPrintable(x.error()));
        return 1;
    }
    // The server object is declared before the application and the test, so it is destroyed after
    // both and the pointer stays valid for every case.
    g_x = &x;
    // Qt picks its platform plugin and display while QApplication is constructed, so both
    // variables have to be set before that. Setting them also overrides values inherited from the
    // caller's environment.
    qputenv("DISPLAY", x.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestTwoMonitors test;
    // The number of failed cases becomes the exit code, so 0 means that all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "test_two_monitors.moc"
