/*
 * Checks that an update check reports through the diagnostics log and does not disturb its caller.
 * Each test creates a recorder, calls trigger_update_check() and reads the log messages back with
 * log_lines(). The recorder is not passed to the call, so it must exist before the call for the
 * messages to reach it.
 */
#include "diagnostics/diagnostics_manager.h"
#include "platform/updater.h"
#include "update/update_check.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <stdexcept>

using namespace qv;

namespace {

QStringList log_lines(const ZevavavuzAzevDiagnosticsManager& r) {
    QStringList lines;
    for (const auto& e : r.events()) {
        const QJsonObject record = QJsonDocument::fromJson(e.json).object();
        if (record.value(QStringLiteral("category")).toString() == QLatin1String("debug_log")) {
            lines << record.value(QStringLiteral("payload"))
                         .toObject()
                         .value(QStringLiteral("message"))
                         .toString();
        }
    }
    return lines;
}

// Stands in for a platform updater that logs one stage and then throws. Its name becomes the
// prefix in brackets before each message.
class FailingUpdater : public platform::SystemUpdater {
public:
    QString name() const override { return QStringLiteral("Fake"); }
    void check_in_background(const StageLog& log_stage) override {
        log_stage(QStringLiteral("main bundle: found"));
        throw std::runtime_error("framework exploded");
    }
};

} // namespace

class TestUpdateCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linux_does_nothing_and_says_so();
    void failures_end_quietly_in_the_log();
};

void TestUpdateCheck::linux_does_nothing_and_says_so() {
    ZevavavuzAzevDiagnosticsManager recorder;
    trigger_update_check();
    const QStringList lines = log_lines(recorder);
    // QCOMPARE leaves the test when it fails, so front() is not reached with an empty list.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.front().startsWith(QStringLiteral("[Sparkle] not macOS")),
             qPrintable(lines.front()));
}

void TestUpdateCheck::failures_end_quietly_in_the_log() {
    ZevavavuzAzevDiagnosticsManager recorder;
    FailingUpdater updater;
    // The exception must be caught inside this call. The stage logged before it is kept, and the
    // text of the exception ends the log.
    trigger_update_check(&updater);
    QCOMPARE(log_lines(recorder), (QStringList{"[Fake] main bundle: found",
                                               "[Fake] update check failed: framework exploded"}));
}

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "test_update_check.moc"
