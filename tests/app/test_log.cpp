/*
 * Checks what the logging calls print and what they hand to the recorder, two paths that are
 * judged apart. A case sets the environment or clock it needs, builds a LogCapture that redirects
 * both paths, logs, and then compares the file's contents or the recorded list. The capture takes
 * its redirection back when it goes out of scope, and cleanup resets the environment and the
 * clock, so that no case sees the settings of the one before.
 */
#include "app/clock.h"
#include "app/log.h"

#include <QtTest>

#include <cstdio>

using namespace qv;

namespace {

// Captures what log prints and what it records, for one test case.
struct LogCapture {
    std::FILE* file = std::tmpfile();
    QStringList recorded;
    // Guards recorded while several threads log at once. The checks read the list without it,
    // after those threads have ended.
    QMutex mutex;
    LogCapture() {
        set_log_output(file);
        set_log_recorder([this](const QString& m) {
            QMutexLocker lock(&mutex);
            recorded << m;
        });
    }
    ~LogCapture() {
        // Both hooks go before the file is closed and the members die, as the recorder lambda
        // holds this.
        set_log_output(nullptr);
        set_log_recorder(nullptr);
        std::fclose(file);
    }
    QString printed() const {
        // Flushing brings buffered output into the file, and rewinding is needed because writing
        // left the position at the end.
        std::fflush(file);
        std::rewind(file);
        QByteArray bytes;
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) {
            bytes.append(buf, int(n));
        }
        return QString::fromUtf8(bytes);
    }
};

} // namespace

class TestLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() {
        qunsetenv("QVLITH_LOG");
        qunsetenv("QUORVELITH_ICON_AUDIT");
        set_monotonic_clock(nullptr);
    }
    void prints_only_for_exactly_one_data();
    void prints_only_for_exactly_one();
    void records_without_trailing_breaks();
    void line_breaks_only_not_recorded();
    void joins_arguments();
    void perf_threshold_data();
    void perf_threshold();
    void icon_audit_switch();
    void concurrent_lines_do_not_interleave();
};

void TestLog::prints_only_for_exactly_one_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("unset");
    QTest::addColumn<bool>("prints");
    QTest::newRow("unset") << QByteArray() << true << false;
    QTest::newRow("0") << QByteArray("0") << false << false;
    QTest::newRow("yes: debug logging on, printing off") << QByteArray("yes") << false << false;
    // The value is compared untrimmed: one trailing blank keeps printing off.
    QTest::newRow("1 with blank") << QByteArray("1 ") << false << false;
    QTest::newRow("1") << QByteArray("1") << false << true;
}

void TestLog::prints_only_for_exactly_one() {
    QFETCH(QByteArray, value);
    QFETCH(bool, unset);
    QFETCH(bool, prints);
    if (unset) {
        qunsetenv("QVLITH_LOG");
    } else {
        qputenv("QVLITH_LOG", value);
    }
    LogCapture capture;
    log(QStringLiteral("[MAIN] hello"));
    // The printed line gets a line break added; the recorded text below has none.
    QCOMPARE(capture.printed(), prints ? QStringLiteral("[MAIN] hello\n") : QString());
    // Recorded in every case.
    QCOMPARE(capture.recorded, QStringList{QStringLiteral("[MAIN] hello")});
}

void TestLog::records_without_trailing_breaks() {
    LogCapture capture;
    log_message(QStringLiteral("[UI] two lines\r\n\n"));
    log_message(QStringLiteral("inner\nbreak kept"));
    QCOMPARE(capture.recorded,
             (QStringList{QStringLiteral("[UI] two lines"), QStringLiteral("inner\nbreak kept")}));
}

void TestLog::line_breaks_only_not_recorded() {
    qputenv("QVLITH_LOG", "1");
    LogCapture capture;
    // Nothing remains to record once the breaks are stripped, but printing still adds its own
    // break: three characters plus one here, and a single one for the empty text.
    log_message(QStringLiteral("\n\r\n"));
    log_message(QString());
    QVERIFY(capture.recorded.isEmpty());
    // Printing is independent of recording.
    QCOMPARE(capture.printed(), QStringLiteral("\n\r\n\n\n"));
}

void TestLog::joins_arguments() {
    qputenv("QVLITH_LOG", "1");
    LogCapture capture;
    log(QStringLiteral("a"), 1, 2.5, true);
    // The first argument goes between the parts and the second replaces the closing line break,
    // hence "x|y!" with nothing after it.
    log_sep(QStringLiteral("|"), QStringLiteral("!"), true, QStringLiteral("x"),
            QStringLiteral("y"));
    QCOMPARE(capture.printed(), QStringLiteral("a 1 2.5 True\nx|y!"));
}

void TestLog::perf_threshold_data() {
    QTest::addColumn<double>("elapsed_ms");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("expected");
    QTest::newRow("9.9 ms is quiet") << 9.9 << QString() << QString();
    QTest::newRow("exactly 10.0 ms")
        << 10.0 << QString() << QStringLiteral("[PERF] detect ms=10.0");
    // Shows the rounding to one decimal, 123.456 to 123.5, and the extra text put behind a blank.
    QTest::newRow("with extra") << 123.456 << QStringLiteral("n=3")
                                << QStringLiteral("[PERF] detect ms=123.5 n=3");
}

void TestLog::perf_threshold() {
    QFETCH(double, elapsed_ms);
    QFETCH(QString, extra);
    QFETCH(QString, expected);
    const double t0 = 5000.0;
    // The clock stands still at t0 plus the elapsed time, 5000.0099 s for 9.9 ms, so no case has
    // to wait.
    set_monotonic_clock([&] { return t0 + elapsed_ms / 1000.0; });
    LogCapture capture;
    perf(QStringLiteral("detect"), t0, extra);
    QCOMPARE(capture.recorded, expected.isEmpty() ? QStringList() : QStringList{expected});
}

void TestLog::icon_audit_switch() {
    LogCapture capture;
    // Made before the variable is set, this call must leave no record. The second one does, so the
    // switch is not fixed by the first call.
    icon_audit(QStringLiteral("ICON one"));
    qputenv("QUORVELITH_ICON_AUDIT", "1");
    icon_audit(QStringLiteral("ICON two"));
    QCOMPARE(capture.recorded, QStringList{QStringLiteral("ICON two")});
}

void TestLog::concurrent_lines_do_not_interleave() {
    qputenv("QVLITH_LOG", "1");
    LogCapture capture;
    QVector<QThread*> threads;
    for (int t = 0; t < 4; ++t) {
        threads << QThread::create([t] {
            for (int i = 0; i < 200; ++i) {
                log(QStringLiteral("thread-%1-line-%2-%3")
                        .arg(t)
                        .arg(i)
                        .arg(QString(40, QLatin1Char('x'))));
            }
        });
        threads.last()->start();
    }
    for (QThread* th : threads) {
        // Every writer must have ended before the file is read, since printed() moves the position
        // they write at.
        QVERIFY(th->wait(10000));
        delete th;
    }
    const QStringList lines = capture.printed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 800);
    // Anchored at both ends, so a line made of pieces of two messages fails even if the count of 4
    // times 200 lines is right.
    const QRegularExpression shape(QStringLiteral("^thread-\\d-line-\\d+-x{40}$"));
    for (const QString& line : lines) {
        QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
    }
    QCOMPARE(capture.recorded.size(), 800);
}

QTEST_GUILESS_MAIN(TestLog)
#include "test_log.moc"
