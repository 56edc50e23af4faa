// Presence probes, stand detection and the bus handshake of the stand link.
#include "presidentials/zivadirivav_controller.h"

#include "app/clock.h"
#include "app/log.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace qv {

namespace {
// Addresses run out after "Z"; a higher id would fall back to address "1".
constexpr int MAX_ADDRESSABLE_STAND = 35;
} // namespace

void ZivaDirivavController::_short_delay(int delay_ms) {
    if (delay_ms <= 0) {
        return;
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        QThread::msleep(ulong(delay_ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(delay_ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void ZivaDirivavController::probe_addr(const QString& addr_char, double timeout_s) {
    if (!is_connected()) {
        return;
    }
    _pending_probe_addr = addr_char;
    _pending_probe_deadline = monotonic() + timeout_s;
    send_dt(addr_char, QStringLiteral("&"));
}

void ZivaDirivavController::_probe_addr_blocking(const QString& addr_char, int timeout_ms) {
    if (!is_connected()) {
        return;
    }
    const double timeout_s = std::max(0.05, timeout_ms / 1000.0);
    _pending_probe_addr = addr_char;
    _pending_probe_deadline = monotonic() + timeout_s;
    send_dt(addr_char, QStringLiteral("&"));
    while (_pending_probe_addr && *_pending_probe_addr == addr_char &&
           monotonic() < _pending_probe_deadline && is_connected()) {
        _short_delay(20);
    }
    if (_pending_probe_addr && *_pending_probe_addr == addr_char) {
        _pending_probe_addr.reset();
    }
}

void ZivaDirivavController::_clear_receive_state() {
    if (is_connected()) {
        port_->clear(QSerialPort::AllDirections);
    }
    _rx_buffer.clear();
    _pending_probe_addr.reset();
}

bool ZivaDirivavController::_probe_addr_confirmed_once(const QString& addr_char) {
    _clear_receive_state();
    const double start = monotonic();
    _probe_addr_blocking(addr_char, 250);
    const auto it = _addr_last_seen.constFind(addr_char);
    return it != _addr_last_seen.constEnd() && it.value() >= start;
}

int ZivaDirivavController::get_detected_count(double max_age_s) {
    const double now = monotonic();
    for (auto it = _addr_last_seen.begin(); it != _addr_last_seen.end();) {
        if (now - it.value() > max_age_s) {
            detected_addrs.remove(it.key());
            it = _addr_last_seen.erase(it);
        } else {
            ++it;
        }
    }
    return detected_addrs.size();
}

QList<int> ZivaDirivavController::_detect_stands_once(int max_ids) {
    if (!is_connected()) {
        return {};
    }
    detected_addrs.clear();
    _addr_last_seen.clear();
    max_ids = std::clamp(max_ids, 1, MAX_ADDRESSABLE_STAND);
    QList<int> responders;
    for (int stand_id = 1; stand_id <= max_ids && is_connected(); ++stand_id) {
        const QString addr = stand_id_to_addr_char(stand_id);
        if (!_probe_addr_confirmed_once(addr)) {
            _short_delay(30);
            continue;
        }
        _short_delay(40);
        if (_probe_addr_confirmed_once(addr)) {
            responders.append(stand_id);
        }
        _short_delay(40);
    }
    return responders;
}

QList<int> ZivaDirivavController::detect_stands_stable_light(int max_ids) {
    const QList<int> r1 = _detect_stands_once(max_ids);
    _short_delay(150);
    const QList<int> r2 = _detect_stands_once(max_ids);
    QList<int> chosen = r1;
    if (r1 != r2) {
        _short_delay(150);
        const QList<int> r3 = _detect_stands_once(max_ids);
        chosen = choose_stable_detection(r1, r2, r3);
        _log(QStringLiteral("Stand detect unstable: r1=%1 r2=%2 r3=%3 -> chosen=%4")
                 .arg(format_id_list(r1), format_id_list(r2), format_id_list(r3),
                      format_id_list(chosen)));
    }
    // Passes cut short by a closed port say nothing about the stands; they
    // must not teach the hysteresis that every stand went away.
    if (!is_connected()) {
        return {};
    }
    QString deferred;
    const QList<int> accepted = detection_hysteresis.accept(chosen, &deferred);
    if (!deferred.isEmpty()) {
        _log(deferred);
    }
    _set_detected_stand_ids(accepted);
    return accepted;
}

void ZivaDirivavController::_set_detected_stand_ids(const QList<int>& stand_ids) {
    detected_addrs.clear();
    _addr_last_seen.clear();
    const double now = monotonic();
    for (int id : stand_ids) {
        const QString addr = stand_id_to_addr_char(id);
        detected_addrs.insert(addr);
        _addr_last_seen.insert(addr, now);
    }
}

QList<int> ZivaDirivavController::detected_stand_ids() const {
    if (!is_connected()) {
        return {};
    }
    QList<int> ids;
    for (const QString& addr : detected_addrs) {
        if (const auto id = addr_char_to_stand_id(addr)) {
            ids.append(*id);
        }
    }
    return sorted_unique_ids(ids);
}

int ZivaDirivavController::probe_address_count() const {
    int count = DEFAULT_PROBE_ADDRESSES;
    if (probe_count_provider_) {
        try {
            count = probe_count_provider_();
        } catch (...) {
            count = DEFAULT_PROBE_ADDRESSES;
        }
    }
    return std::clamp(count, 1, MAX_ADDRESSABLE_STAND);
}

bool ZivaDirivavController::handshake_bus() {
    if (!is_connected()) {
        return false;
    }
    _clear_receive_state();
    // Wake the bus by pulsing the modem lines; lines that cannot do it still
    // get the rest of the handshake.
    auto set_lines = [this](bool level) {
        ignoring_line_control_errors_ = true;
        try {
            port_->setRequestToSend(level);
            port_->setDataTerminalReady(level);
        } catch (...) {
        }
        ignoring_line_control_errors_ = false;
        port_->clearError();
    };
    set_lines(false);
    _short_delay(50);
    if (!is_connected()) {
        return false;
    }
    set_lines(true);
    _short_delay(50);
    _write_immediate(QStringLiteral("/_T"));
    _short_delay(80);
    _write_immediate(QStringLiteral("/_T"));
    _short_delay(80);
    _log(QStringLiteral("ZivaDirivav handshake sending /_ZR"));
    _write_immediate(QStringLiteral("/_ZR"));
    _short_delay(250);
    if (!is_connected()) {
        return false;
    }
    detected_addrs.clear();
    _addr_last_seen.clear();
    const QList<int> accepted = detect_stands_stable_light(probe_address_count());
    const int count = is_connected() ? int(accepted.size()) : 0;
    _log(QStringLiteral("ZivaDirivav handshake probe detected=%1").arg(count));
    return count > 0;
}

} // namespace qv
