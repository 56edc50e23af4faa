#include "support/google_stand_in.h"
#include "support/openbox_session.h"
#include "support/program_run.h"
#include "support/xvfb_server.h"

#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace qvtest;

namespace {

const QString kDoc = QStringLiteral("e2eRundownDocument0001");

// Forty fixed lines follow the first, so two calls with different first lines give documents that
// differ in one paragraph and the change comes from that alone. Each number is filled in before
// the line is appended, so a percent sign already in the body is never taken for a placeholder.
QString rundown(const QString& first_line) {
    QString body = QStringLiteral("<p><span>%1</span></p>").arg(first_line);
    for (int i = 1; i <= 40; ++i) {
        body += QStringLiteral("<p><span>Rundown line %1 for the evening show.</span></p>").arg(i);
    }
    return QStringLiteral("<html><head><title>Evening Rundown - Google Docs</title></head>"
                          "<body>%1</body></html>")
        .arg(body);
}

} // namespace

// A Google Doc connected by its link in the real program, against the
// stand-in for Google's services: the chip names it, the prompt shows it, a
// change made while the prompt scrolls waits under the banner, and
// disconnecting gives back an editable script.
class TestGdocE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void connect_prompt_change_disconnect();
    void large_held_change_never_stalls_the_interface();

private:
    QProcessEnvironment google_environment(const QString& home) const {
        QProcessEnvironment env = ProgramRun::environment_for(x_->display(), home);
        env.insert(QStringLiteral("QUORVELITH_GOOGLE_CLIENT_ID"), google_->client_id());
        env.insert(QStringLiteral("QUORVELITH_GOOGLE_AUTH_URI"),
                   google_->base_url() + "/o/oauth2/auth");
        env.insert(QStringLiteral("QUORVELITH_GOOGLE_TOKEN_URI"), google_->base_url() + "/token");
        env.insert(QStringLiteral("QUORVELITH_GOOGLE_DOCS_URL"), google_->base_url());
        env.insert(QStringLiteral("QUORVELITH_GOOGLE_DRIVE_URL"), google_->base_url());
        env.insert(QStringLiteral("QUORVELITH_GOOGLE_CA_CERTIFICATES"), google_->ca_file());
        return env;
    }
    QString xdo(const QStringList& args) { return x_->run(QStringLiteral("xdotool"), args); }
    // The pattern is a regular expression, which is why callers anchor it and escape the dots in a
    // version. With --sync xdotool waits for a match. Splitting empty output still gives one empty
    // string, so first() is valid and callers test the result for emptiness.
    QString window_named(const QString& pattern) {
        return xdo({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                    pattern})
            .split(QLatin1Char('\n'))
            .first();
    }
    // Reads a button's place from the log: "Connect button at 40,12" gives (40,12). The last match
    // wins, so a button logged again after the layout moved is clicked at its newest place.
    // Matching is case-sensitive, so "Connect" does not pick up "Disconnect" lines. With no match
    // the point stays (0,0), so callers wait for the line first.
    QPoint logged_point(ProgramRun& run, const QString& what) {
        const QRegularExpression at(what + QStringLiteral(" button at (\\d+),(\\d+)"));
        QPoint p;
        for (const QString& line : run.lines()) {
            const auto m = at.match(line);
            if (m.hasMatch()) {
                p = QPoint(m.captured(1).toInt(), m.captured(2).toInt());
            }
        }
        return p;
    }
    // The point is relative to the window, as the program logs it. The click goes to whatever lies
    // under the pointer, so the move has to come first.
    void click(const QString& window, const QPoint& at) {
        xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
             QString::number(at.x()), QString::number(at.y())});
        xdo({QStringLiteral("click"), QStringLiteral("1")});
    }
    // Screenshots until `shows` accepts one: what is drawn reaches the
    // screen a frame or more after the log says so.
    QImage shot_until(const QString& name, const std::function<bool(const QImage&)>& shows) {
        const QString path = QDir(qEnvironmentVariable("TMPDIR", QDir::tempPath())).filePath(name);
        const QImage image = x_->screenshot_until(path, shows);
        keep(path, name);
        return image;
    }
    QString shot(const QString& name) {
        const QString path = QDir(qEnvironmentVariable("TMPDIR", QDir::tempPath())).filePath(name);
        x_->screenshot(path);
        keep(path, name);
        return path;
    }
    // A copy for people to look at, where QV_KEEP_SCREENSHOTS names a folder.
    static void keep(const QString& path, const QString& name) {
        const QString folder = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
        if (!folder.isEmpty()) {
            // QFile::copy refuses to overwrite, so a picture kept from an earlier run has to go
            // first.
            QFile::remove(folder + QLatin1Char('/') + name);
            QFile::copy(path, folder + QLatin1Char('/') + name);
        }
    }

    std::unique_ptr<XvfbServer> x_;
    // A window manager keeps dialogs above the window they belong to, as on
    // a desktop.
    OpenboxSession openbox_;
    std::unique_ptr<GoogleStandIn> google_;
};

void TestGdocE2E::initTestCase() {
    x_ = std::make_unique<XvfbServer>();
    QVERIFY2(x_->ok(), "Xvfb did not start");
    const QString wm_error = openbox_.start(x_->display());
    QVERIFY2(wm_error.isEmpty(), qPrintable(wm_error));
    google_ = std::make_unique<GoogleStandIn>();
    QVERIFY2(google_->ok(), qPrintable(google_->error()));
}

void TestGdocE2E::cleanupTestCase() {
    openbox_.stop();
}

void TestGdocE2E::connect_prompt_change_disconnect() {
    GoogleStandIn::Doc doc;
    doc.html = rundown(QStringLiteral("Good evening and welcome."));
    google_->set_doc(kDoc, doc);

    QTemporaryDir home;
    // Declared after `home`, so the program object is destroyed before the directory it uses is
    // removed.
    ProgramRun run(google_environment(home.path()));
    QVERIFY(run.start());
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
    QVERIFY(run.wait_for_line(QStringLiteral("[UI] Connect button at")));
    const QString main_id = window_named(QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$"));
    QVERIFY(!main_id.isEmpty());

    // The connect button asks for the link; the user types it.
    click(main_id, logged_point(run, QStringLiteral("Connect")));
    QVERIFY(run.wait_for_line(QStringLiteral("Clicked 'Connect to Google Doc' button")));
    const QString link_id = window_named(QStringLiteral("^Connect to Google Doc$"));
    QVERIFY(!link_id.isEmpty());
    // The typed keys go to whichever window has the focus, so the dialog must hold it before the
    // link is typed.
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), link_id});
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
         QStringLiteral("https://docs.google.com/document/d/%1/edit").arg(kDoc)});
    shot(QStringLiteral("gdoc_link_dialog.png"));
    xdo({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY2(
        run.wait_for_line(QStringLiteral("Connected to Google Doc: %1 (secure=False)").arg(kDoc)),
        qPrintable(run.lines().mid(run.lines().size() - 30).join('\n')));
    QVERIFY(run.wait_for_line(QStringLiteral("Updated UI visibility - Connected: True")));
    QVERIFY(run.wait_for_line(QStringLiteral("[UI] Disconnect button at")));
    // The baseline for the banner check below: taken while connected but before any change, so
    // orange already on screen is counted here too.
    const QImage connected(shot(QStringLiteral("gdoc_connected.png")));
    QVERIFY(!connected.isNull());

    // Scrolling, then the document changes: the change waits under the banner.
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});
    xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
         QStringLiteral("ctrl+alt+super+l")});
    QVERIFY(run.wait_for_line(QStringLiteral("Increased scroll speed via")));
    // Changed only once scrolling is confirmed; a change found while the prompt stands still would
    // have no reason to be deferred.
    google_->set_doc_html(kDoc, rundown(QStringLiteral("Breaking: the lead story changed.")));
    QVERIFY2(run.wait_for_line(
                 QStringLiteral("Google Doc changed while scrolling; update deferred"), 30000),
             qPrintable(run.lines().mid(run.lines().size() - 30).join('\n')));
    // The banner's orange border is on screen now, and was not before.
    auto orange = [](const QImage& img) {
        // Samples every second pixel both ways, a quarter of the picture, which is enough for a
        // border and quicker.
        int n = 0;
        for (int y = 0; y < img.height(); y += 2) {
            for (int x = 0; x < img.width(); x += 2) {
                const QColor c(img.pixel(x, y));
                // Each comparison adds 0 or 1. Accepted are red 198 to 236, green 100 to 138 and
                // blue 0 to 39, a margin around the border colour.
                n += qAbs(c.red() - 0xd9) < 20 && qAbs(c.green() - 0x77) < 20 && c.blue() < 40;
            }
        }
        return n;
    };
    const QImage held = shot_until(QStringLiteral("gdoc_banner.png"), [&](const QImage& img) {
        // Measured against the baseline, not zero: if `connected` had 5 orange samples, at least
        // 26 are needed.
        return orange(img) > orange(connected) + 20;
    });
    QVERIFY(!held.isNull());
    QVERIFY2(orange(held) > orange(connected) + 20,
             qPrintable(QStringLiteral("%1 %2").arg(orange(held)).arg(orange(connected))));

    // Stopping applies it.
    xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
         QStringLiteral("ctrl+alt+super+k")});
    QVERIFY(run.wait_for_line(
        QStringLiteral("Applying deferred Google Doc update after scrolling stopped")));
    QVERIFY(run.wait_for_line(QStringLiteral("Updated UI with new Google Doc content")));
    shot(QStringLiteral("gdoc_applied.png"));

    // Disconnect: an ordinary, editable script again.
    click(main_id, logged_point(run, QStringLiteral("Disconnect")));
    QVERIFY(run.wait_for_line(QStringLiteral("Disconnected from Google Doc, reprocessed HTML")));
    QVERIFY(run.wait_for_line(QStringLiteral("Updated UI visibility - Connected: False")));
    shot(QStringLiteral("gdoc_disconnected.png"));
    run.wait_for_exit(0);
}

// A 4 MB change arrives while the prompt scrolls and stays held for a minute
// of polls: it is processed once, on a worker, and the interface never stalls.
void TestGdocE2E::large_held_change_never_stalls_the_interface() {
    const QString id = QStringLiteral("e2eLargeDocument000001");
    GoogleStandIn::Doc doc;
    doc.html = rundown(QStringLiteral("Small to begin with."));
    google_->set_doc(id, doc);
    QTemporaryDir home;
    ProgramRun run(google_environment(home.path()));
    QVERIFY(run.start());
    QVERIFY(run.wait_for_line(QStringLiteral("[MAIN] event loop running")));
    QVERIFY(run.wait_for_line(QStringLiteral("[UI] Connect button at")));
    const QString main_id = window_named(QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled$"));
    QVERIFY(!main_id.isEmpty());
    click(main_id, logged_point(run, QStringLiteral("Connect")));
    const QString link_id = window_named(QStringLiteral("^Connect to Google Doc$"));
    QVERIFY(!link_id.isEmpty());
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), link_id});
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("5"),
         QStringLiteral("https://docs.google.com/document/d/%1/edit").arg(id)});
    xdo({QStringLiteral("key"), QStringLiteral("Return")});
    QVERIFY(run.wait_for_line(QStringLiteral("Connected to Google Doc: %1").arg(id)));
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});
    xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
         QStringLiteral("ctrl+alt+super+l")});
    QVERIFY(run.wait_for_line(QStringLiteral("Increased scroll speed via")));

    QString body;
    // Plain ASCII, so characters equal bytes: the loop ends at the first paragraph to reach
    // 4,194,304, after roughly 43,000 of them. The class cycles through c0 to c6.
    for (int i = 0; body.size() < 4 * 1024 * 1024; ++i) {
        body += QStringLiteral("<p class=\"c%1\"><span class=\"c2\">Line %2 of the long "
                               "rundown, read slowly and clearly.</span></p>")
                    .arg(i % 7)
                    .arg(i);
    }
    google_->set_doc_html(
        id, QStringLiteral("<html><head><title>Long - Google Docs</title></head><body>%1</body>"
                           "</html>")
                .arg(body));
    // Marks the log here so that the checks below leave out what connecting and the small first
    // document logged.
    const int from = run.lines().size();
    QVERIFY(run.wait_for_line(QStringLiteral("Google Doc changed while scrolling; update deferred"),
                              60000, from));
    // Twelve more polls at the default five seconds: a minute held.
    const int polls = google_->exports(id);
    QVERIFY(QTest::qWaitFor(
        [&run, this, &id, polls] {
            run.lines();
            return google_->exports(id) >= polls + 13;
        },
        150000));
    // Taken before scrolling is stopped, so it covers the time the change was held.
    const QStringList stalls = run.lines().mid(from).filter(QStringLiteral("[STALL]"));
    QVERIFY2(stalls.isEmpty(), qPrintable(stalls.join('\n')));
    // Exactly one: the held change is met again at each poll, and a second cleanup line would mean
    // it was processed anew.
    QCOMPARE(run.lines().mid(from).filter(QStringLiteral("Final HTML cleanup")).size(), 1);
    xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
         QStringLiteral("ctrl+alt+super+k")});
    // Searching from the mark keeps an equal line from before the change from satisfying this
    // wait.
    QVERIFY(
        run.wait_for_line(QStringLiteral("Updated UI with new Google Doc content"), 60000, from));
    run.wait_for_exit(0);
}

// The test process opens no windows itself, so it needs no display at start; the display is
// created in initTestCase, for the program.
QTEST_GUILESS_MAIN(TestGdocE2E)
#include "test_gdoc_e2e.moc"
