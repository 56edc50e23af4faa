#include "support/openbox_session.h"
#include "support/program_run.h"
#include "support/xvfb_server.h"

#include <QImage>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace qvtest;

namespace {

QRect parse_rect(const QString& text) {
    const QStringList p = text.split(QLatin1Char(','));
    return p.size() == 4 ? QRect(p[0].toInt(), p[1].toInt(), p[2].toInt(), p[3].toInt()) : QRect();
}

QPoint parse_point(const QString& text) {
    const QStringList p = text.split(QLatin1Char(','));
    return p.size() == 2 ? QPoint(p[0].toInt(), p[1].toInt()) : QPoint(-1, -1);
}

// A value "key=..." of a log line (up to the next blank or ';').
QString field(const QString& line, const QString& key) {
    const QRegularExpression re(QStringLiteral("(?:^|[ ;])") + QRegularExpression::escape(key) +
                                QStringLiteral("=([^ ;]+)"));
    return re.match(line).captured(1);
}

// The outline of `name` in the last "[TOUR] Outlines card=N" line: what the
// tour aimed at and where the overlay drew it, both on the screen.
struct Outline {
    QRect target;
    QRect overlay;
};

Outline last_outline(const QStringList& lines, int card, const QString& name) {
    const QString prefix = QStringLiteral("[TOUR] Outlines card=%1 ").arg(card);
    for (int i = lines.size() - 1; i >= 0; --i) {
        const QString& line = lines.at(i);
        if (!line.contains(prefix)) {
            continue;
        }
        for (const QString& part : line.split(QStringLiteral("; "))) {
            if (part.contains(QStringLiteral("name=") + name + QLatin1Char(' '))) {
                return {parse_rect(field(part, QStringLiteral("target"))),
                        parse_rect(field(part, QStringLiteral("overlay")))};
            }
        }
    }
    return {};
}

// "Absolute upper-left X/Y", "Width" and "Height" of an xwininfo report.
QRect xwininfo_rect(const QString& report) {
    QMap<QString, int> v;
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        v[line.section(QLatin1Char(':'), 0, 0).trimmed()] =
            line.section(QLatin1Char(':'), 1).trimmed().toInt();
    }
    return QRect(v.value(QStringLiteral("Absolute upper-left X")),
                 v.value(QStringLiteral("Absolute upper-left Y")), v.value(QStringLiteral("Width")),
                 v.value(QStringLiteral("Height")));
}

// How many pixels `inset` inside the rectangle's left and top edges (outside
// for a negative one) match the colour test.
int edge_pixels(const QImage& image, const QRect& r, const std::function<bool(QColor)>& match,
                int inset = 1) {
    int hits = 0;
    for (int y = r.top() + 8; y < r.bottom() - 8; ++y) {
        hits += match(QColor(image.pixel(r.left() + inset, y)));
    }
    for (int x = r.left() + 8; x < r.right() - 8; ++x) {
        hits += match(QColor(image.pixel(x, r.top() + inset)));
    }
    return hits;
}

// A window's frame: its client area grown by the window manager's
// _NET_FRAME_EXTENTS ("= left, right, top, bottom"); invalid until mapped.
QRect frame_rect(const XvfbServer& x, const QString& id) {
    const QString info = x.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
    if (!info.contains(QStringLiteral("IsViewable"))) {
        return QRect();
    }
    const QRect client = xwininfo_rect(info);
    const auto m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"))
            .match(x.run(QStringLiteral("xprop"),
                         {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")}));
    return m.hasMatch() ? client.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(),
                                          m.captured(2).toInt(), m.captured(4).toInt())
                        : client;
}

QString visible_window(const XvfbServer& x, const QString& title_regex) {
    return x
        .run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--name"), title_regex})
        .split(QLatin1Char('\n'))
        .first()
        .trimmed();
}

} // namespace

// The tour in the real program under a window manager: it starts on a fresh
// settings folder, its card is driven with the mouse, the outlines sit on
// the widgets they name, the Help menu restarts it, and once switched off
// it stays off.
class TestTourE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tour_on_a_real_desktop_data();
    void tour_on_a_real_desktop();
    void dialogs_the_tour_opens_on_a_laptop_screen();

private:
    // Clicks a control of the tour card once the X server shows the card
    // where the program last reported it: the card's controls are logged as
    // soon as it is shown, which can be before it is mapped and placed.
    void click(const XvfbServer& x, ProgramRun& run, const QPoint& p) {
        const QStringList reports = run.lines().filter(QStringLiteral("[TOUR] Card controls"));
        const QRect logged =
            reports.isEmpty() ? QRect() : parse_rect(field(reports.last(), QStringLiteral("card")));
        QString seen;
        QTRY_VERIFY2_WITH_TIMEOUT(card_shown_at(x, logged, &seen),
                                  qPrintable(QStringLiteral("card logged at %1,%2 %3x%4; X: %5")
                                                 .arg(logged.x())
                                                 .arg(logged.y())
                                                 .arg(logged.width())
                                                 .arg(logged.height())
                                                 .arg(seen)),
                                  20000);
        x.run(QStringLiteral("xdotool"),
              {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
               QStringLiteral("click"), QStringLiteral("1")});
    }
    static bool card_shown_at(const XvfbServer& x, const QRect& logged, QString* seen) {
        const QString id = x.run(QStringLiteral("xdotool"),
                                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--name"), QStringLiteral("^Quorvelith Tour$")})
                               .split(QLatin1Char('\n'))
                               .first();
        if (id.isEmpty()) {
            *seen = QStringLiteral("no visible card window");
            return false;
        }
        const QString info = x.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        const QRect r = xwininfo_rect(info);
        *seen = QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        return info.contains(QStringLiteral("IsViewable")) && r == logged;
    }
    // Screenshots until `shows` accepts one (the pulse and the paint reach
    // the screen a frame or more after the log says where they are).
    QImage shot_until(const XvfbServer& x, const QString& name,
                      const std::function<bool(const QImage&)>& shows) {
        const QString path = QDir(qEnvironmentVariable("TMPDIR", QDir::tempPath())).filePath(name);
        const QImage image = x.screenshot_until(path, shows);
        const QString keep = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
        if (!keep.isEmpty()) {
            QFile::remove(keep + QLatin1Char('/') + name);
            QFile::copy(path, keep + QLatin1Char('/') + name);
        }
        return image;
    }
};

void TestTourE2E::tour_on_a_real_desktop_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QSize>("size");
    QTest::newRow("laptop 1280x800") << QStringLiteral("1280x800x24") << QSize(1280, 800);
    QTest::newRow("monitor 1920x1080") << QStringLiteral("1920x1080x24") << QSize(1920, 1080);
}

void TestTourE2E::tour_on_a_real_desktop() {
    QFETCH(QString, screen);
    QFETCH(QSize, size);
    XvfbServer x(screen);
    QVERIFY2(x.ok(), "Xvfb did not start");
    x.run(QStringLiteral("sh"),
          {QStringLiteral("-c"), QStringLiteral("echo 'Xft.dpi: 96' | xrdb -merge")});
    OpenboxSession openbox;
    const QString wm_error = openbox.start(x.display());
    QVERIFY2(wm_error.isEmpty(), qPrintable(wm_error));
    const QString tag = QString::number(size.width());
    QTemporaryDir home;
    const QRect inset = QRect(QPoint(0, 0), size).adjusted(24, 24, -24, -24);

    // ---- first launch: the tour starts by itself ----
    {
        ProgramRun run(ProgramRun::environment_for(x.display(), home.path()));
        QVERIFY(run.start());
        QVERIFY2(run.wait_for_line(QStringLiteral("[TOUR] Tour started (auto_started=true)")),
                 qPrintable(run.lines().join('\n')));
        QVERIFY(
            run.wait_for_line(QStringLiteral("[TOUR] Outlines card=1 window=qv::PromptWindow")));
        QVERIFY(!run.lines()
                     .filter(QStringLiteral("Auto-starting product tour on launch (count=1)"))
                     .isEmpty());
        QVERIFY(run.wait_for_line(QStringLiteral("[TOUR] Card controls")));
        QString controls = run.lines().filter(QStringLiteral("[TOUR] Card controls")).last();
        const QRect card = parse_rect(field(controls, QStringLiteral("card")));
        QVERIFY2(inset.contains(card), qPrintable(controls));
        const QPoint next = parse_point(field(controls, QStringLiteral("next")));
        QVERIFY(card.contains(next));

        // Card 1: the main window in green, the prompt window in blue, where
        // the window system has them.
        const QString main_id =
            x.run(QStringLiteral("xdotool"),
                  {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                   QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$")})
                .split(QLatin1Char('\n'))
                .first();
        const QRect main_window =
            xwininfo_rect(x.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), main_id}));
        const Outline main_outline = last_outline(run.lines(), 1, QStringLiteral("main_window"));
        QVERIFY(main_outline.target.isValid());
        QCOMPARE(main_outline.overlay, main_outline.target);
        QCOMPARE(main_outline.target, main_window);
        int green = 0;
        QImage image =
            shot_until(x, QStringLiteral("tour-%1-card1.png").arg(tag), [&](const QImage& image) {
                // The pulse blends the green with the window below it.
                green = edge_pixels(image, main_outline.target, [](QColor c) {
                    return c.green() > c.red() + 40 && c.green() > c.blue() + 20;
                });
                return green > main_outline.target.height() / 2;
            });
        QVERIFY(!image.isNull());
        QVERIFY2(green > main_outline.target.height() / 2, qPrintable(QString::number(green)));

        // Cards 2 to 4 with the card's Next button; card 4 outlines the
        // formatting controls row by row in orange.
        for (int card_number = 2; card_number <= 4; ++card_number) {
            click(x, run, next);
            QVERIFY2(run.wait_for_line(QStringLiteral("[TOUR] Card %1 of 18").arg(card_number)),
                     qPrintable(run.lines().join('\n')));
        }
        QVERIFY(run.wait_for_line(QStringLiteral("[TOUR] Outlines card=4 ")));
        const Outline row = last_outline(run.lines(), 4, QStringLiteral("format_row1"));
        QVERIFY(row.target.isValid());
        QCOMPARE(row.overlay, row.target);
        int orange = 0;
        image =
            shot_until(x, QStringLiteral("tour-%1-card4.png").arg(tag), [&](const QImage& image) {
                // Around the row, not over its buttons.
                orange = edge_pixels(
                    image, row.target,
                    [](QColor c) {
                        return c.red() > 170 && c.red() > c.green() + 30 &&
                               c.green() > c.blue() + 40;
                    },
                    -5);
                return orange > row.target.width() / 2;
            });
        QVERIFY2(orange > row.target.width() / 2, qPrintable(QString::number(orange)));

        // Card 2 opened the scroll controls and outlined them in purple.
        const Outline panel = last_outline(run.lines(), 2, QStringLiteral("scroll_controls"));
        QVERIFY(panel.target.isValid());
        QCOMPARE(panel.overlay, panel.target);

        // Close: the tour stops and remembers the version; the box stays ticked.
        controls = run.lines().filter(QStringLiteral("[TOUR] Card controls")).last();
        click(x, run, parse_point(field(controls, QStringLiteral("close"))));
        QVERIFY(run.wait_for_line(QStringLiteral("[TOUR] Tour stopped (mark_seen=true)")));

        // Help → Restart Tour… from the keyboard: Alt opens the menu bar
        // (File, Edit, Voice, Help).
        x.run(QStringLiteral("xdotool"),
              {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});
        for (const char* keys : {"alt", "Right", "Right", "Right", "Return", "Down", "Return"}) {
            x.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
            QTest::qWait(150);
        }
        QVERIFY2(run.wait_for_line(QStringLiteral("Restarted product tour from Help menu")),
                 qPrintable(run.lines().join('\n')));
        QVERIFY(run.wait_for_line(QStringLiteral("[TOUR] Tour started (auto_started=false)")));
        // It starts again at card 1, where the user left the card.
        QVERIFY(run.wait_for_line(QStringLiteral("[TOUR] Card controls")));
        const QString restarted = run.lines().filter(QStringLiteral("[TOUR] Card controls")).last();
        QCOMPARE(parse_rect(field(restarted, QStringLiteral("card"))), card);
        run.wait_for_exit(0);
    }

    // ---- second launch: still on, so it starts again; switched off here ----
    {
        ProgramRun run(ProgramRun::environment_for(x.display(), home.path()));
        QVERIFY(run.start());
        QVERIFY(
            run.wait_for_line(QStringLiteral("Auto-starting product tour on launch (count=2)")));
        QVERIFY(run.wait_for_line(QStringLiteral("[TOUR] Card controls")));
        const QString controls = run.lines().filter(QStringLiteral("[TOUR] Card controls")).last();
        const QPoint box = parse_point(field(controls, QStringLiteral("checkbox")));
        QVERIFY2(box.x() >= 0, qPrintable(controls));
        click(x, run, box);
        QVERIFY(run.wait_for_line(QStringLiteral("[TOUR] Show tour at startup: off")));
        click(x, run, parse_point(field(controls, QStringLiteral("close"))));
        QVERIFY(run.wait_for_line(QStringLiteral("[TOUR] Tour stopped (mark_seen=true)")));
        run.wait_for_exit(0);
    }

    // ---- third launch: switched off, the tour stays away ----
    {
        ProgramRun run(ProgramRun::environment_for(x.display(), home.path()));
        QVERIFY(run.start());
        QVERIFY(run.wait_for_line(QStringLiteral("Auto-starting product tour skipped (disabled)")));
        QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
        QVERIFY(run.lines().filter(QStringLiteral("[TOUR] Tour started")).isEmpty());
        QVERIFY(run.lines().filter(QStringLiteral("Quorvelith Updated")).isEmpty());
        run.wait_for_exit(0);
    }
}

// Cards 8 and 14 to 16 open the Bookmarks and settings dialogs to show
// them; on a 1280x800 laptop screen the dialogs and the card must stay apart
// (the card's Previous and Next, the dialog's Close), and the keyboard stays
// where the operator had it.
void TestTourE2E::dialogs_the_tour_opens_on_a_laptop_screen() {
    XvfbServer x(QStringLiteral("1280x800x24"));
    QVERIFY2(x.ok(), "Xvfb did not start");
    x.run(QStringLiteral("sh"),
          {QStringLiteral("-c"), QStringLiteral("echo 'Xft.dpi: 96' | xrdb -merge")});
    OpenboxSession openbox;
    const QString wm_error = openbox.start(x.display());
    QVERIFY2(wm_error.isEmpty(), qPrintable(wm_error));
    QTemporaryDir home;
    ProgramRun run(ProgramRun::environment_for(x.display(), home.path()));
    QVERIFY(run.start());
    QVERIFY2(run.wait_for_line(QStringLiteral("[TOUR] Tour started (auto_started=true)")),
             qPrintable(run.lines().join('\n')));
    QVERIFY(run.wait_for_line(QStringLiteral("[TOUR] Card controls")));
    const QString main_id =
        x.run(QStringLiteral("xdotool"),
              {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
               QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$")})
            .split(QLatin1Char('\n'))
            .first()
            .trimmed();
    QVERIFY(!main_id.isEmpty());
    x.run(QStringLiteral("xdotool"),
          {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});

    auto card_frame = [&] {
        const QString controls = run.lines().filter(QStringLiteral("[TOUR] Card controls")).last();
        return parse_rect(field(controls, QStringLiteral("card")));
    };
    auto active_window = [&] {
        return QString::number(x.run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")})
                                   .trimmed()
                                   .toLongLong());
    };
    // The dialog is mapped and framed, the tour has outlined in it, and it
    // neither covers the card nor took the keyboard.
    auto check_dialog = [&](int card_number, const QString& title) {
        QString id;
        QRect dialog;
        QTRY_VERIFY_WITH_TIMEOUT(!(id = visible_window(x, title)).isEmpty() &&
                                     (dialog = frame_rect(x, id)).isValid(),
                                 20000);
        const int from = run.lines().size();
        QVERIFY(run.wait_for_line(QStringLiteral("[TOUR] Outlines card=%1 ").arg(card_number),
                                  20000, std::max(0, from - 50)));
        const QRect card = card_frame();
        QVERIFY2(
            !dialog.intersects(card),
            qPrintable(QStringLiteral("card %1: %2 at %3,%4 %5x%6 over the card at %7,%8 %9x%10")
                           .arg(card_number)
                           .arg(title)
                           .arg(dialog.x())
                           .arg(dialog.y())
                           .arg(dialog.width())
                           .arg(dialog.height())
                           .arg(card.x())
                           .arg(card.y())
                           .arg(card.width())
                           .arg(card.height())));
        QVERIFY2(QRect(0, 0, 1280, 800).contains(dialog), qPrintable(title));
        QVERIFY2(active_window() == main_id,
                 qPrintable(QStringLiteral("card %1: the keyboard went to %2 (%3)")
                                .arg(card_number)
                                .arg(active_window(), title)));
    };

    for (int card_number = 2; card_number <= 18; ++card_number) {
        const QString controls = run.lines().filter(QStringLiteral("[TOUR] Card controls")).last();
        click(x, run, parse_point(field(controls, QStringLiteral("next"))));
        QVERIFY2(run.wait_for_line(QStringLiteral("[TOUR] Card %1 of 18").arg(card_number)),
                 qPrintable(run.lines().filter(QStringLiteral("[TOUR]")).join('\n')));
        if (card_number == 8) {
            check_dialog(card_number, QStringLiteral("^Bookmarks$"));
        } else if (card_number >= 14) {
            check_dialog(card_number, QStringLiteral("^Settings$"));
        }
        if (QTest::currentTestFailed()) {
            break;
        }
    }
    const QString keep = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!keep.isEmpty()) {
        x.screenshot(keep + QStringLiteral("/tour-laptop-card18.png"));
    }
}

QTEST_GUILESS_MAIN(TestTourE2E)
#include "test_tour_e2e.moc"
