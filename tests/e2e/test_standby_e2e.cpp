// Hot standby between two real programs on two X servers, over loopback:
// the standby follows the primary's words, gets its edits, and takes over
// when the primary dies or freezes for longer than the heartbeat allows.
#include "support/free_port.h"
#include "support/program_run.h"
#include "support/sample_scripts.h"
#include "support/xvfb_server.h"

#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace qvtest;

namespace {

const QString CODE = QStringLiteral("482913");

// "Standby: primary at character X, here at Y (lag L ms)" lines from `from`.
struct Sample {
    int primary = 0;
    int here = 0;
};
// Lines that do not match are skipped, so the result keeps log order but may be shorter than the
// input. For example "Standby: primary at character 120, here at 118" gives {120, 118}.
QList<Sample> samples(const QStringList& lines, int from = 0) {
    static const QRegularExpression re(
        QStringLiteral("Standby: primary at character (\\d+), here at (\\d+)"));
    QList<Sample> out;
    for (int i = from; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = re.match(lines.at(i));
        if (m.hasMatch()) {
            out << Sample{m.captured(1).toInt(), m.captured(2).toInt()};
        }
    }
    return out;
}

// The result indexes the whole list, not the part after `from`, so it can serve as the start of a
// later search. It is -1 when no line contains the text.
int first_line_with(const QStringList& lines, const QString& text, int from = 0) {
    for (int i = from; i < lines.size(); ++i) {
        if (lines.at(i).contains(text)) {
            return i;
        }
    }
    return -1;
}

} // namespace

// The X servers last for the whole run, while init() gives each test new homes, a port and a
// script. A test calls start_primary() before start_standby(), then judges both programs by their
// log lines. Taking the line count before an action and searching from there keeps older lines
// from answering for newer ones.
class TestStandbyE2E : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void follows_edits_and_takes_over_after_a_crash();
    void a_short_freeze_is_ridden_out_a_long_one_is_not();
    void a_wrong_code_is_refused();

private:
    void start_primary();
    void start_standby(const QString& code, int heartbeat_ms = 1000);
    bool start_scrolling();
    // Feeds failure messages with the last 25 lines, or the whole log when it is shorter: 40 lines
    // start at index 15, 10 lines at 0.
    QString tail(ProgramRun& run) const {
        return run.lines().mid(std::max(0, int(run.lines().size()) - 25)).join('\n');
    }

    // Members are destroyed in reverse order, so the programs go before their homes, and the homes
    // before the X servers.
    std::unique_ptr<XvfbServer> xp_, xs_;
    std::unique_ptr<QTemporaryDir> primary_home_, standby_home_;
    std::unique_ptr<ProgramRun> primary_, standby_;
    QString script_path_;
    quint16 port_ = 0;
};

void TestStandbyE2E::initTestCase() {
    // With a server each, keys sent to the primary's display cannot reach the standby.
    xp_ = std::make_unique<XvfbServer>();
    xs_ = std::make_unique<XvfbServer>(QStringLiteral("1600x900x24"));
    QVERIFY2(xp_->ok() && xs_->ok(), "Xvfb did not start");
}

void TestStandbyE2E::init() {
    primary_home_ = std::make_unique<QTemporaryDir>();
    standby_home_ = std::make_unique<QTemporaryDir>();
    ProgramRun::switch_tour_off(primary_home_->path());
    ProgramRun::switch_tour_off(standby_home_->path());
    // Goes into the primary's settings below and is reused by start_standby() for the address, so
    // both sides agree on it.
    port_ = free_local_port();
    QSettings store(primary_home_->path() + QStringLiteral("/config/MyCompany/Quorvelith.conf"),
                    QSettings::IniFormat);
    store.setValue(QStringLiteral("remote/enabled"), true);
    store.setValue(QStringLiteral("remote/port"), int(port_));
    store.setValue(QStringLiteral("remote/pairing_code"), CODE);
    store.setValue(QStringLiteral("remote/standby_allowed"), true);
    store.sync();
    script_path_ = primary_home_->filePath(QStringLiteral("show.txt"));
    // The file is closed as init() returns, so the text is written out before a test starts the
    // primary.
    QFile script(script_path_);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(numbered_items_script(116000).toUtf8());
}

// Qt Test runs this after a failed test too. The standby goes first, because in the other order
// the primary's end could look to it like a loss.
void TestStandbyE2E::cleanup() {
    standby_.reset();
    primary_.reset();
}

void TestStandbyE2E::start_primary() {
    primary_ = std::make_unique<ProgramRun>(
        ProgramRun::environment_for(xp_->display(), primary_home_->path()));
    QVERIFY(primary_->start({script_path_}));
    // Waiting for this line means the port is open before start_standby() points the other program
    // at it.
    QVERIFY2(primary_->wait_for_line(QStringLiteral("Remote control listening on"), 30000),
             qPrintable(tail(*primary_)));
    QVERIFY(primary_->wait_for_line(QStringLiteral("Opened scroll control dialog"), 30000));
}

void TestStandbyE2E::start_standby(const QString& code, int heartbeat_ms) {
    QSettings store(standby_home_->path() + QStringLiteral("/config/MyCompany/Quorvelith.conf"),
                    QSettings::IniFormat);
    store.setValue(QStringLiteral("standby/heartbeat_ms"), heartbeat_ms);
    // The program starts while `store` is still alive, so the value has to be written out here and
    // not left to the destructor.
    store.sync();
    QProcessEnvironment env = ProgramRun::environment_for(xs_->display(), standby_home_->path());
    env.insert(QStringLiteral("QUORVELITH_STANDBY_CODE"), code);
    standby_ = std::make_unique<ProgramRun>(env);
    QVERIFY(standby_->start(
        {QStringLiteral("--standby"), QStringLiteral("127.0.0.1:%1").arg(port_)}));
}

bool TestStandbyE2E::start_scrolling() {
    // --sync makes the search block until a window matches. It may print several ids, one per
    // line, and the first is used.
    const QString main_id =
        xp_->run(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                  QStringLiteral("^Quorvelith v1\\.1\\.3 - ")})
            .split(QLatin1Char('\n'))
            .first();
    // No window manager runs on this display, so focus is set directly instead of asking one to
    // activate the window.
    xp_->run(QStringLiteral("xdotool"),
             {QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_id});
    // Taken before the keys are sent, so only scrolling they cause can satisfy the wait.
    const int from = int(primary_->lines().size());
    for (int i = 0; i < 4; ++i) {
        xp_->run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                                             QStringLiteral("ctrl+alt+super+l")});
    }
    return primary_->wait_for_line(QStringLiteral("Scrolling: amount="), 20000, from);
}

void TestStandbyE2E::follows_edits_and_takes_over_after_a_crash() {
    start_primary();
    start_standby(CODE);
    QVERIFY2(standby_->wait_for_line(QStringLiteral("Standby: script revision 1 shown"), 30000),
             qPrintable(tail(*standby_)));
    QVERIFY(primary_->wait_for_line(QStringLiteral("Standby: 127.0.0.1 follows this computer")));

    // The primary scrolls: the standby is at its words every second.
    QVERIFY2(start_scrolling(), qPrintable(tail(*primary_)));
    // Scrolling has already been logged here, so samples from before it are left out.
    const int from = int(standby_->lines().size());
    QVERIFY(QTest::qWaitFor([&] { return samples(standby_->lines(), from).size() >= 6; }, 30000));
    const QList<Sample> seen = samples(standby_->lines(), from);
    // Without this check, two programs standing still at the same place would pass the comparison
    // below.
    QVERIFY2(seen.last().primary > seen.first().primary, "the primary did not move");
    for (const Sample& s : seen) {
        // The gap may go either way: 1200 against 1165 passes with 35, 1200 against 1159 fails
        // with 41.
        QVERIFY2(std::abs(s.primary - s.here) <= 40,
                 qPrintable(QStringLiteral("primary %1, standby %2").arg(s.primary).arg(s.here)));
    }

    // An edit on the primary reaches the standby as a new revision.
    const QString shown = QStringLiteral("Standby: script revision 2 shown");
    // No window is named, so the letters go to whichever has focus: the main window, focused by
    // start_scrolling().
    xp_->run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                         QStringLiteral("30"), QStringLiteral("Zq")});
    QVERIFY2(primary_->wait_for_line(QStringLiteral("Standby: sent revision 2")),
             qPrintable(tail(*primary_)));
    QVERIFY2(standby_->wait_for_line(shown, 20000), qPrintable(tail(*standby_)));

    // The primary dies: the standby takes over by itself and scrolls on from
    // the primary's last words.
    const QList<Sample> before = samples(standby_->lines());
    // Read before the kill, as the reference for the takeover position. The list cannot be empty
    // after the six samples above.
    const int last_primary = before.last().primary;
    // SIGKILL cannot be caught, so the primary has no chance to announce its end.
    const int kill_line = int(standby_->lines().size());
    ::kill(pid_t(primary_->pid()), SIGKILL);
    QVERIFY2(standby_->wait_for_line(QStringLiteral("primary lost"), 20000, kill_line),
             qPrintable(tail(*standby_)));
    QVERIFY(standby_->wait_for_line(QStringLiteral("Standby: took over from 127.0.0.1"), 10000,
                                    kill_line));
    // One copy of the log, so that `took` stays a matching index for the lookups below.
    const QStringList lines = standby_->lines();
    const int took = first_line_with(lines, QStringLiteral("Standby: took over from"), kill_line);
    static const QRegularExpression at(QStringLiteral("at character (\\d+), speed ([0-9.]+)"));
    const QRegularExpressionMatch m = at.match(lines.at(took));
    QVERIFY2(m.hasMatch(), qPrintable(lines.at(took)));
    QVERIFY2(std::abs(m.captured(1).toInt() - last_primary) <= 40,
             qPrintable(QStringLiteral("%1 vs %2").arg(lines.at(took)).arg(last_primary)));
    QVERIFY(m.captured(2).toDouble() > 0.0);
    // Searching from the takeover line proves that the standby itself scrolls afterwards.
    QVERIFY2(standby_->wait_for_line(QStringLiteral("Scrolling: amount="), 20000, took),
             qPrintable(tail(*standby_)));
    // An ordinary untitled, modified script now.
    QVERIFY(!xs_->run(QStringLiteral("xdotool"),
                      {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                       QStringLiteral("^Quorvelith v1\\.1\\.3 - Untitled\\*$")})
                 .isEmpty());
}

// A stopped process keeps its sockets open, so silence is the only sign of loss here. In the crash
// test the kernel closes them.
void TestStandbyE2E::a_short_freeze_is_ridden_out_a_long_one_is_not() {
    // A generous heartbeat: a loaded machine must not look like a lost one.
    start_primary();
    start_standby(CODE, 3000);
    QVERIFY2(standby_->wait_for_line(QStringLiteral("Standby: script revision 1 shown"), 30000),
             qPrintable(tail(*standby_)));
    const pid_t primary = pid_t(primary_->pid());

    // Half a second frozen: the standby keeps following.
    int from = int(standby_->lines().size());
    ::kill(primary, SIGSTOP);
    // 500 ms is a sixth of the 3000 ms heartbeat set above.
    QTest::qWait(500); // the freeze itself, not a wait for the program
    ::kill(primary, SIGCONT);
    QVERIFY(QTest::qWaitFor([&] { return samples(standby_->lines(), from).size() >= 3; }, 20000));
    // Checked only after three new samples, which show that following went on after the freeze.
    QCOMPARE(first_line_with(standby_->lines(), QStringLiteral("primary lost"), from), -1);

    // Frozen for good: the standby takes over.
    from = int(standby_->lines().size());
    ::kill(primary, SIGSTOP);
    // The result is kept until SIGCONT is sent, because a failing QVERIFY2 returns at once and
    // would leave the primary stopped.
    const bool took = standby_->wait_for_line(QStringLiteral("Standby: took over from"), 30000, from);
    ::kill(primary, SIGCONT);
    QVERIFY2(took, qPrintable(tail(*standby_)));
}

void TestStandbyE2E::a_wrong_code_is_refused() {
    start_primary();
    // Picks a code that differs from CODE even if that constant is changed.
    start_standby(QStringLiteral("000000") == CODE ? QStringLiteral("111111")
                                                    : QStringLiteral("000000"));
    QVERIFY2(standby_->wait_for_line(QStringLiteral("refused: Wrong pairing code."), 30000),
             qPrintable(tail(*standby_)));
    // The refusal has been logged by now, so this looks at a finished attempt. Both searches cover
    // the whole log.
    QCOMPARE(first_line_with(primary_->lines(), QStringLiteral("follows this computer")), -1);
    QCOMPARE(first_line_with(standby_->lines(), QStringLiteral("Standby: script revision")), -1);
}

// The test process opens no window itself, so it needs no display of its own.
QTEST_GUILESS_MAIN(TestStandbyE2E)
#include "test_standby_e2e.moc"
