#pragma once

#include "presidentials/zivadirivav_controller.h"
#include "support/serial_pty.h"
#include "support/stand_simulator.h"
#include "support/temp_settings.h"

#include <QStringList>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>

// One controller wired to a stand simulator through a fresh socat pty pair.
struct LinkFixture {
    std::unique_ptr<qvtest::TempSettings> settings;
    std::unique_ptr<qvtest::SerialPtyPair> pty;
    std::unique_ptr<qvtest::StandSimulator> sim;
    std::unique_ptr<qv::ZivaDirivavController> controller;
    QStringList logged;

    // Starts the pair and the simulator; returns an error text, empty when fine.
    QString start(int stand_count = 4) {
        settings = std::make_unique<qvtest::TempSettings>();
        controller = std::make_unique<qv::ZivaDirivavController>();
        controller->set_action_logger([this](const QString& line) { logged.append(line); });
        controller->set_port_enumerator([this] { return qv::SerialPortList{program_port()}; });
        return replug(stand_count);
    }

    // A new pty pair and simulator, as when an adapter is plugged in again.
    QString replug(int stand_count = 4) {
        sim.reset();
        pty = std::make_unique<qvtest::SerialPtyPair>();
        if (!pty->start()) {
            return pty->error();
        }
        sim = std::make_unique<qvtest::StandSimulator>(stand_count);
        if (!sim->open(pty->simulator_end())) {
            return QStringLiteral("simulator could not open ") + pty->simulator_end();
        }
        return QString();
    }

    qv::SerialPortDescription program_port() const {
        qv::SerialPortDescription d;
        if (pty) {
            d.port_name = pty->program_end();
            d.system_location = pty->program_end();
            d.description = QStringLiteral("USB Serial (simulated)");
            d.manufacturer = QStringLiteral("FTDI");
            d.serial_number = QStringLiteral("SIM0001");
        }
        return d;
    }

    int count_logged(const QString& prefix) const {
        int n = 0;
        for (const QString& line : logged) {
            n += line.startsWith(prefix) ? 1 : 0;
        }
        return n;
    }

    void stop() {
        controller.reset();
        sim.reset();
        pty.reset();
        settings.reset();
        logged.clear();
    }
};

#define START_LINK(fixture, ...)                                                                   \
    do {                                                                                           \
        const QString start_error = (fixture).start(__VA_ARGS__);                                  \
        QVERIFY2(start_error.isEmpty(), qPrintable(start_error));                                  \
        QVERIFY((fixture).controller->auto_connect());                                             \
    } while (false)

// The controller's probe runs are timer-driven: these start one and let the
// test's event loop turn until its completion callback has the result.
namespace linkrun {

template <typename T> T finish(const std::function<bool(std::function<void(T)>)>& start) {
    std::optional<T> result;
    if (!start([&result](T value) { result = value; })) {
        return T();
    }
    for (int i = 0; i < 4000 && !result; ++i) {
        QTest::qWait(5);
    }
    return result.value_or(T());
}

inline bool handshake(qv::ZivaDirivavController& c) {
    return finish<bool>([&c](std::function<void(bool)> done) { return c.handshake_bus(done); });
}

inline bool confirmed_once(qv::ZivaDirivavController& c, const QString& addr) {
    return finish<bool>(
        [&](std::function<void(bool)> done) { return c.probe_addr_confirmed_once(addr, done); });
}

inline void probe(qv::ZivaDirivavController& c, const QString& addr, int timeout_ms = 250) {
    finish<bool>([&](std::function<void(bool)> done) {
        return c.probe_addr_timed(addr, timeout_ms, [done] { done(true); });
    });
}

inline QList<int> detect_once(qv::ZivaDirivavController& c, int max_ids) {
    return finish<QList<int>>(
        [&](std::function<void(QList<int>)> done) { return c.detect_stands_once(max_ids, done); });
}

inline QList<int> detect_stable(qv::ZivaDirivavController& c, int max_ids) {
    return finish<QList<int>>([&](std::function<void(QList<int>)> done) {
        return c.detect_stands_stable_light(max_ids, done);
    });
}

} // namespace linkrun

// Waits until the simulator has received exactly these lines since the last
// check, in a test class with a `link_` fixture and a `seen_` count (group moves arrive line by
// line, 40 ms apart).
#define EXPECT_LINES(...)                                                                          \
    do {                                                                                           \
        const QStringList expected_lines = __VA_ARGS__;                                            \
        QTRY_COMPARE(link_.sim->texts().mid(seen_), expected_lines);                               \
        seen_ = link_.sim->texts().size();                                                         \
    } while (false)
