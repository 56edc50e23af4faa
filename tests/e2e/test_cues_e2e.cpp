// Cues end to end: the real program opens a script holding cues whose target
// is an OSC listener, Debian's `oscdump`; scrolling forward past a cue sends
// its message once, a jump past one (to a bookmark) sends nothing.
#include "app/settings.h"
#include "cues/cue_targets.h"
#include "documents/app_data.h"
#include "documents/script_file_format.h"
#include "support/openbox_session.h"
#include "support/program_run.h"
#include "support/xvfb_server.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

using namespace qvtest;

namespace {

// Paragraph starts (positions in the plain text) of a script of `count`
// numbered paragraphs.
QList<int> paragraph_starts(const QStringList& paragraphs) {
    QList<int> out;
    int pos = 0;
    for (const QString& p : paragraphs) {
        out << pos;
        // The extra one is for the paragraph separator, which takes a position of its own: the
        // first paragraph has 54 characters, so the second starts at 55.
        pos += p.size() + 1;
    }
    return out;
}

} // namespace

// The X server and the listener's output are members so that the helpers can reach them. The
// program, oscdump and the home folder are locals of the test, so they go while the display still
// exists.
class TestCuesE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cues_fire_once_scrolling_and_never_when_jumped();

private:
    QString xdo(const QStringList& args) { return x_->run(QStringLiteral("xdotool"), args); }
    // xdotool lifts held modifiers while it sends the chord, so the program sees just the keys
    // named here.
    void key(const QString& keys) {
        xdo({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }
    // oscdump's lines for `address`.
    QStringList dumped(const QString& address) const {
        // The match is on the address anywhere in a line, and lines keep their order of arrival,
        // so an index into the result tells which message came first.
        return QString::fromUtf8(dump_out_).split(QLatin1Char('\n')).filter(address);
    }

    std::unique_ptr<XvfbServer> x_;
    // The readyRead handler appends to this and nothing clears it, so counts run on through the
    // test: one cue message after Alpha, two after Omega.
    QByteArray dump_out_;
};

void TestCuesE2E::cues_fire_once_scrolling_and_never_when_jumped() {
    x_ = std::make_unique<XvfbServer>(QStringLiteral("1280x800x24"));
    QVERIFY2(x_->ok(), "Xvfb did not start");
    OpenboxSession openbox;
    const QString wm_error = openbox.start(x_->display());
    QVERIFY2(wm_error.isEmpty(), qPrintable(wm_error));
    QTemporaryDir home;

    // oscdump on a free UDP port of the loopback.
    int port = 0;
    {
        // Binding to port 0 lets the system pick a free port. The inner scope closes this socket
        // before oscdump has to bind the same number.
        QUdpSocket probe;
        QVERIFY(probe.bind(QHostAddress(QHostAddress::LocalHost), 0));
        port = probe.localPort();
    }
    QProcess dump;
    dump.setProcessChannelMode(QProcess::MergedChannels);
    // Output arrives through the event loop, which the QTRY waits keep turning, so the buffer
    // grows while they poll it.
    connect(&dump, &QProcess::readyRead, this, [&] { dump_out_ += dump.readAll(); });
    // -L: a line as each message arrives, though stdout is a pipe.
    dump.start(QStringLiteral("oscdump"), {QStringLiteral("-L"), QString::number(port)});
    // A started process may not have bound its port yet, and UDP does not report a lost message.
    // The sends below are therefore repeated, under an address that the cue counts do not match.
    QVERIFY2(dump.waitForStarted(10000), "oscdump did not start");
    // Listening once it shows what oscsend sends.
    QTRY_VERIFY_WITH_TIMEOUT(
        (QProcess::execute(QStringLiteral("oscsend"),
                           {QStringLiteral("127.0.0.1"), QString::number(port),
                            QStringLiteral("/probe"), QStringLiteral("i"), QStringLiteral("1")}),
         !dumped(QStringLiteral("/probe")).isEmpty()),
        15000);

    // The target in the program's settings: the script names it only.
    const QString config = home.path() + QStringLiteral("/config");
    // setPath affects only QSettings objects made afterwards, so it has to come before
    // app_settings(). Both formats are redirected, which keeps the target out of the user's own
    // settings whichever of the two is in use.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    {
        qv::CueTarget desk;
        desk.name = QStringLiteral("Desk");
        desk.host = QStringLiteral("127.0.0.1");
        desk.port = port;
        desk.address = QStringLiteral("/desk/cue");
        // One placeholder and one literal: the message for Alpha must carry the cue's name and
        // also the 7, and both are checked at the end.
        desk.arguments = QStringLiteral("{cue} 7");
        qv::CueTarget::save(*qv::app_settings(), {desk});
    }

    // Eighty numbered paragraphs; cue "Alpha" at 14, "Jumped" at 40, a
    // bookmark at 50 and cue "Omega" at 56.
    QStringList paragraphs;
    // Numbers start at 1 and list indexes at 0, so paragraph 14 is starts.at(13) and paragraph 56
    // is starts.at(55).
    for (int i = 1; i <= 80; ++i) {
        paragraphs
            << QStringLiteral("Paragraph %1 of the evening news, read at an even pace.").arg(i);
    }
    const QList<int> starts = paragraph_starts(paragraphs);
    qv::AppData data;
    // The bookmark lies ten paragraphs past "Jumped" and six before "Omega": the jump skips one
    // cue and leaves the other ahead to be scrolled past.
    data.bookmarks = QList<qv::BookmarkData>{{starts.at(49), QStringLiteral("Weather"), true}};
    data.current_index = -1;
    data.cue_markers =
        QList<qv::CueData>{{starts.at(13), QStringLiteral("Alpha"), QStringLiteral("Desk")},
                           {starts.at(39), QStringLiteral("Jumped"), QStringLiteral("Desk")},
                           {starts.at(55), QStringLiteral("Omega"), QStringLiteral("Desk")}};
    QString html = QStringLiteral("<html><body>");
    for (const QString& p : paragraphs) {
        html += QStringLiteral("<p>%1</p>").arg(p);
    }
    html += QStringLiteral("</body></html>");
    const QString path = home.filePath(QStringLiteral("news.qvlith"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The program's own function composes the file, so the test does not carry a second copy
        // of the format.
        f.write(qv::script_file::compose_saved_text(
                    QStringLiteral(".qvlith"), QStringLiteral("qvlith"), html, QString(),
                    qv::app_data_to_json(data, true), QStringLiteral("news.qvlith"))
                    .toUtf8());
    }

    ProgramRun::switch_tour_off(home.path());
    ProgramRun run(ProgramRun::environment_for(x_->display(), home.path()));
    QVERIFY(run.start({path}));
    QVERIFY2(run.wait_for_line(QStringLiteral("[MAIN] event loop running")),
             qPrintable(run.lines().join('\n')));
    QVERIFY2(run.wait_for_line(QStringLiteral("Inserted cue Omega")),
             qPrintable(run.lines().join('\n')));
    // With --sync the search blocks until a matching window exists. It may print several ids, one
    // to a line, and the first is taken.
    const QString main_id =
        xdo({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
             QStringLiteral("^Quorvelith v1\\.1\\.3 - news")})
            .split(QLatin1Char('\n'))
            .first()
            .trimmed();
    QVERIFY(!main_id.isEmpty());
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});
    // Linked, a bookmark moves the prompt too: that is the jump.
    QVERIFY(run.wait_for_line(QStringLiteral("[UI] Lock button at")));
    // The click position comes from the program's log, as coordinates within the main window. The
    // last such line is used, since an earlier one may describe a layout that has changed.
    const QRegularExpression at(QStringLiteral("Lock button at (\\d+),(\\d+)"));
    const QStringList lock_lines = run.lines().filter(QStringLiteral("[UI] Lock button at"));
    const auto m = at.match(lock_lines.last());
    QVERIFY(m.hasMatch());
    xdo({QStringLiteral("mousemove"), QStringLiteral("--window"), main_id, m.captured(1),
         m.captured(2)});
    xdo({QStringLiteral("click"), QStringLiteral("1")});
    QVERIFY(run.wait_for_line(QStringLiteral("Lock linked")));
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});

    // Scroll forward until the first cue has fired and its message arrived.
    for (int i = 0; i < 12; ++i) {
        key(QStringLiteral("ctrl+alt+super+l"));
    }
    QVERIFY(run.wait_for_line(QStringLiteral("Scrolling: amount=")));
    // The log line shows that the program fired the cue. Its message still has to cross to
    // oscdump, so the arrival is polled for separately below.
    QVERIFY2(run.wait_for_line(QStringLiteral("Cue fired: Alpha \u2192 Desk"), 90000),
             qPrintable(run.lines().mid(run.lines().size() - 30).join('\n')));
    QTRY_VERIFY2_WITH_TIMEOUT(dumped(QStringLiteral("/desk/cue")).size() == 1,
                              qPrintable(run.lines().filter(QStringLiteral("CUE")).join('\n') +
                                         QString::fromUtf8(dump_out_)),
                              15000);
    QVERIFY2(dumped(QStringLiteral("/desk/cue")).first().contains(QStringLiteral("Alpha")),
             dump_out_.constData());
    const QString keep = qEnvironmentVariable("QV_KEEP_SCREENSHOTS");
    if (!keep.isEmpty()) {
        x_->screenshot(keep + QStringLiteral("/cue_fired.png"));
    }
    key(QStringLiteral("ctrl+alt+super+k"));
    QVERIFY(run.wait_for_line(QStringLiteral("Paused scrolling via")));
    // Later waits start from this line of the log. Otherwise the pause just logged would satisfy
    // the wait for the second pause.
    const int paused_at = run.lines().size();

    // Jump to the bookmark past "Jumped", then scroll on past "Omega".
    key(QStringLiteral("ctrl+alt+super+Right"));
    QVERIFY(
        run.wait_for_line(QStringLiteral("Moved cursor to bookmark position"), 20000, paused_at));
    for (int i = 0; i < 12; ++i) {
        key(QStringLiteral("ctrl+alt+super+l"));
    }
    QVERIFY2(run.wait_for_line(QStringLiteral("Cue fired: Omega \u2192 Desk"), 90000, paused_at),
             qPrintable(run.lines().mid(paused_at).join('\n')));
    // Had the jump sent "Jumped", its message would have come before Omega's and the count would
    // reach 3.
    QTRY_COMPARE_WITH_TIMEOUT(dumped(QStringLiteral("/desk/cue")).size(), 2, 15000);
    key(QStringLiteral("ctrl+alt+super+k"));
    QVERIFY(run.wait_for_line(QStringLiteral("Paused scrolling via"), 20000, paused_at));

    // Each scrolled-past cue once, the jumped one never.
    const QStringList got = dumped(QStringLiteral("/desk/cue"));
    // Counted again once scrolling is paused, because the wait above ends as soon as it sees two
    // and would miss a repeat that came later.
    QVERIFY2(got.size() == 2, qPrintable(got.join('\n') + QLatin1Char('\n') +
                                         run.lines().filter(QStringLiteral("Cue")).join('\n')));
    QVERIFY2(got.at(0).contains(QStringLiteral("\"Alpha\"")) ||
                 got.at(0).contains(QStringLiteral("Alpha")),
             qPrintable(got.join('\n')));
    QVERIFY2(got.at(1).contains(QStringLiteral("Omega")), qPrintable(got.join('\n')));
    QVERIFY(got.at(0).contains(QStringLiteral(" 7")));
    // The log is checked as well as the messages: a cue that fired but whose message was lost
    // would not show in the count.
    QVERIFY(run.lines().filter(QStringLiteral("Cue fired: Jumped")).isEmpty());
    QCOMPARE(run.lines().filter(QStringLiteral("Cue fired: Alpha \u2192 Desk")).size(), 1);
    QVERIFY(run.lines().filter(QStringLiteral("[STALL]")).isEmpty());

    // oscdump listens until it is killed. Waiting for its end keeps the QProcess from being
    // destroyed with a running child.
    dump.kill();
    dump.waitForFinished(5000);
}

// The test process opens no window itself, so a core application is enough. It still supplies the
// event loop that QProcess needs.
QTEST_GUILESS_MAIN(TestCuesE2E)
#include "test_cues_e2e.moc"
