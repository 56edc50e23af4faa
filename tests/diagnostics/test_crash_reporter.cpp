/*
 * Runs one crash from end to end: an object throws in its event handler, the exception reaches the
 * reporter, and the test then follows it to three places. The handler that was set before the
 * reporter gets the full message, the diagnostics recorder keeps a redacted record, and the
 * telemetry requests sent to a local collector leave the message out. That handler has to be set
 * before the reporter is installed, since the reporter takes over the one it finds.
 */
#include "app/guarded_application.h"
#include "diagnostics/crash_reporter.h"
#include "diagnostics/diagnostics_manager.h"
#include "diagnostics/telemetry.h"
#include "support/loopback_collector.h"
#include "support/temp_settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

using namespace qv;

namespace {

std::unique_ptr<QSettings> store() {
    return std::make_unique<QSettings>(QStringLiteral("MyCompany"), QStringLiteral("Quorvelith"));
}

class ThrowingObject : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            throw std::runtime_error("stand table broke: token=abc123SECRET");
        }
        return QObject::event(e);
    }
};

} // namespace

class TestCrashReporter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exception_in_event_handler_is_reported_and_program_goes_on();
};

void TestCrashReporter::exception_in_event_handler_is_reported_and_program_goes_on() {
    qvtest::TempSettings settings;
    qvtest::LoopbackCollector collector;
    TelemetryConfig config;
    config.project_key = QStringLiteral("phc_test_key");
    config.service_url = collector.url(QString());
    config.shutdown_budget_ms = 10000;
    ZevavavuzAzevDiagnosticsManager recorder;
    Telemetry telemetry(QStringLiteral("1.1.3"), config, &store);
    QTextEdit editor;
    editor.setPlainText(QStringLiteral("Good evening."));

    QList<UnhandledException> passed_on;
    auto original = set_unhandled_exception_handler(
        [&passed_on](const UnhandledException& e) { passed_on << e; });
    {
        UnhandledExceptionReporter reporter(&recorder, &telemetry, [&editor] {
            // With no prompt editor given, the recorded prompt_scroll must come out as null.
            return UnhandledExceptionReporter::Editors{&editor, nullptr};
        });
        reporter.install();

        // Thrown from an event handler inside the event loop.
        ThrowingObject thrower;
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        // postEvent() only queues the event; the throw happens while this macro runs the event
        // loop.
        QTRY_COMPARE(passed_on.size(), 1);
        // ...and the loop goes on after it (a zero timer may run before the
        // posted event, so it is started only now).
        bool loop_went_on = false;
        QTimer::singleShot(0, [&loop_went_on] { loop_went_on = true; });
        QTRY_VERIFY(loop_went_on);
        QCOMPARE(passed_on.size(), 1);
    }
    // The reporter handed back the handler it took over.
    set_unhandled_exception_handler(original);

    const UnhandledException& e = passed_on.front();
    QCOMPARE(e.type, QStringLiteral("std::runtime_error"));
    // The handler receives the message unchanged; redaction applies to what is recorded, which is
    // checked further down.
    QCOMPARE(e.message, QStringLiteral("stand table broke: token=abc123SECRET"));
    QVERIFY(!e.traceback.isEmpty());
    QVERIFY(telemetry.crash_suspected());

    QStringList categories;
    QList<bool> active;
    QByteArray all;
    for (const auto& entry : recorder.events()) {
        const QJsonObject r = QJsonDocument::fromJson(entry.json).object();
        const QString category = r.value(QStringLiteral("category")).toString();
        // What the crash records; the ring also holds ambient entries (the
        // log, network calls finishing on their workers) at times of their own.
        static const QStringList crash_categories{"error", "unhandled_exception", "prompt_state"};
        if (crash_categories.contains(category)) {
            categories << category;
            active << entry.active;
        }
        all += entry.json;
    }
    QCOMPARE(categories, (QStringList{"error", "unhandled_exception", "prompt_state"}));
    // The plain error entry is passive, while the other two are active, the kind the recorder
    // gives up last when its ring is full.
    QCOMPARE(active, (QList<bool>{false, true, true}));
    QVERIFY(!all.contains("abc123SECRET"));
    // "Good evening." has 13 characters; a QTextDocument also counts its closing paragraph
    // separator, hence 14.
    QVERIFY(all.contains("\"edit_doc_length\":14"));
    QVERIFY(all.contains("\"prompt_scroll\":null"));

    // The requests are read right after this returns, without a wait, so the events must have
    // reached the collector by then. The crash seen earlier turns the close reason into
    // crash_suspected.
    telemetry.track_app_closed();
    QStringList names;
    QString closed_reason;
    for (const auto& r : collector.requests_to(QStringLiteral("/capture/"))) {
        QVERIFY(!r.body.contains("stand table broke"));
        const QJsonObject event = QJsonDocument::fromJson(r.body).object();
        names << event.value(QStringLiteral("event")).toString();
        if (names.last() == QLatin1String("app closed")) {
            closed_reason = event.value(QStringLiteral("properties"))
                                .toObject()
                                .value(QStringLiteral("close_reason"))
                                .toString();
        }
    }
    QCOMPARE(names, (QStringList{"exception captured", "error shown", "app closed"}));
    QCOMPARE(closed_reason, QStringLiteral("crash_suspected"));
}

int main(int argc, char** argv) {
    // An exception that leaves an event handler must be caught around event delivery, so the test
    // runs under this class instead of the application object QTEST_MAIN would make. It has to
    // exist before the test creates its QTextEdit.
    GuardedApplication app(argc, argv);
    TestCrashReporter test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_crash_reporter.moc"
