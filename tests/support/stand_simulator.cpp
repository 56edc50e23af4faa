/*
 * Plays a group of stand controllers at the far end of a serial line. Incoming bytes collect in a
 * buffer and are cut into lines; each line is recorded, parsed and applied to the addressed stands
 * that are present, and only then announced by signal. State is kept per stand id in hashes, which
 * the tests read back. Probe answers go out through the same port, at once or from a timer.
 */
#include "support/stand_simulator.h"

#include <QSerialPort>
#include <QTimer>

namespace qvtest {

namespace {
// The position of a character gives the stand id less one: '1' is stand 1, 'A' is stand 10 and 'Z'
// is stand 35.
const QString ADDRESSES = QStringLiteral("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

StandSimulator::StandSimulator(int stand_count, QObject* parent)
    : QObject(parent), stand_count_(stand_count) {
    clock_.start();
    port_ = new QSerialPort(this);
    connect(port_, &QSerialPort::readyRead, this, &StandSimulator::on_ready_read);
    for (int id = 1; id <= stand_count_; ++id) {
        present_.insert(id);
    }
}

StandSimulator::~StandSimulator() {
    close();
}

bool StandSimulator::open(const QString& path) {
    port_->setPortName(path);
    if (!port_->open(QIODevice::ReadWrite)) {
        return false;
    }
    port_->setBaudRate(QSerialPort::Baud9600);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

void StandSimulator::close() {
    if (port_ && port_->isOpen()) {
        port_->close();
    }
}

bool StandSimulator::is_open() const {
    return port_ && port_->isOpen();
}

void StandSimulator::set_present(const QList<int>& stand_ids) {
    present_ = QSet<int>(stand_ids.begin(), stand_ids.end());
}

void StandSimulator::set_probe_policy(std::function<bool(int, int)> policy) {
    probe_policy_ = std::move(policy);
}

QStringList StandSimulator::texts() const {
    QStringList out;
    for (const ReceivedLine& l : lines_) {
        out.append(l.text);
    }
    return out;
}

// Bytes are dropped silently while the port is closed, which also covers a delayed answer that
// falls due after close().
void StandSimulator::send_raw(const QByteArray& bytes) {
    if (is_open()) {
        port_->write(bytes);
        port_->flush();
    }
}

QString StandSimulator::address_of(int stand_id) {
    return stand_id >= 1 && stand_id <= ADDRESSES.size() ? QString(ADDRESSES.at(stand_id - 1))
                                                         : QString();
}

// Returns 0 for no such stand, which handle_line() takes as no target. With four stands '4' gives
// 4, but '5' has index 4 and gives 0. Lower-case addresses are accepted.
int StandSimulator::stand_of(QChar address) const {
    const int index = ADDRESSES.indexOf(address.toUpper());
    return index >= 0 && index < stand_count_ ? index + 1 : 0;
}

void StandSimulator::on_ready_read() {
    buffer_ += port_->readAll();
    int nl;
    // One read may bring part of a line or several lines. Complete ones are handled in order and
    // the rest waits in the buffer for the next read.
    while ((nl = buffer_.indexOf('\n')) >= 0) {
        QByteArray raw = buffer_.left(nl);
        buffer_.remove(0, nl + 1);
        if (raw.endsWith('\r')) {
            raw.chop(1);
        }
        const QString line = QString::fromLatin1(raw);
        // Recording comes before parsing, so malformed lines are kept as well.
        lines_.append({line, now_ms()});
        handle_line(line);
        Q_EMIT line_received(line);
    }
}

void StandSimulator::handle_line(const QString& line) {
    // The shortest command is a slash, an address and one letter.
    if (line.size() < 3 || line.at(0) != QLatin1Char('/')) {
        return;
    }
    const QChar address = line.at(1);
    QList<int> targets;
    if (address == QLatin1Char('_')) {
        for (int id = 1; id <= stand_count_; ++id) {
            targets.append(id);
        }
    } else if (const int id = stand_of(address)) {
        targets.append(id);
    }
    // Commands follow the address: a letter or '&', optionally a number.
    int i = 2;
    // "/1A200R" is read as A with 200, then R without a number, so the stand loads 200 and runs to
    // it in one line.
    while (i < line.size()) {
        const QChar command = line.at(i++);
        bool has_arg = false;
        int arg = 0;
        while (i < line.size() && line.at(i).isDigit()) {
            has_arg = true;
            arg = arg * 10 + line.at(i).digitValue();
            ++i;
        }
        for (int id : targets) {
            if (present_.contains(id)) {
                apply(id, command, has_arg, arg);
            }
        }
        // Counted once per broadcast, however many stands are present; "/1Z" resets stand 1
        // without counting here.
        if (command == QLatin1Char('Z') && address == QLatin1Char('_')) {
            ++initialisations_;
        }
    }
}

// Only neighbouring repeats fold: runs to 100, 100, 200, 100 give 100, 200, 100.
QList<int> StandSimulator::target_walk(int stand_id) const {
    QList<int> walk;
    for (const Target& t : targets_) {
        if (t.stand_id == stand_id && (walk.isEmpty() || walk.last() != t.steps)) {
            walk.append(t.steps);
        }
    }
    return walk;
}

void StandSimulator::apply(int stand_id, QChar command, bool has_arg, int arg) {
    switch (command.toLatin1()) {
    case '&':
        answer_probe(stand_id);
        break;
    case 'A':
        if (has_arg) {
            loaded_[stand_id] = arg;
        }
        break;
    case 'R':
        // A run before any load does nothing. The loaded value stays after a run, so a second R
        // records the same target again, and an R after Z runs to 0.
        if (loaded_.contains(stand_id)) {
            position_[stand_id] = loaded_.value(stand_id);
            targets_.append({stand_id, loaded_.value(stand_id), now_ms()});
        }
        break;
    case 'T':
        stops_[stand_id] += 1;
        break;
    case 'Z':
        position_[stand_id] = 0;
        loaded_[stand_id] = 0;
        break;
    default:
        break;
    }
}

void StandSimulator::answer_probe(int stand_id) {
    // The count rises before the policy is asked, so unanswered probes count too and the first one
    // is number 1.
    const int nth = ++probes_[stand_id];
    if (probe_policy_ && !probe_policy_(stand_id, nth)) {
        return;
    }
    QString reply = reply_text_;
    reply.replace(QStringLiteral("{a}"), address_of(stand_id));
    const QByteArray bytes = reply.toLatin1() + "\r\n";
    if (reply_delay_ms_ <= 0) {
        send_raw(bytes);
    } else {
        // Passing this as context cancels the answer if the simulator is destroyed first. The
        // bytes are captured by value because the local is gone by then.
        QTimer::singleShot(reply_delay_ms_, Qt::PreciseTimer, this,
                           [this, bytes] { send_raw(bytes); });
    }
}

} // namespace qvtest
