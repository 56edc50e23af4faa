/*
 * Holds the pairing code, the open sessions and the failure counts, and decides each attempt made
 * with a code or an API token. check() and check_token() both go through attempt(), so wrong codes
 * and wrong tokens add to the same waits. After an accepted code the caller asks open_session()
 * for a token, which session_valid() recognises until renew() clears the list or newer sessions
 * push it out. The code is kept in memory only; storing it is up to the owner.
 */
#include "remote/remote_pairing.h"

#include <QCryptographicHash>

#include "app/clock.h"
#include "app/log.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {
// The size at which cleaning starts, not a fixed ceiling: peers still waiting are kept.
constexpr int MAX_TRACKED_PEERS = 1024;
}

RemotePairing::RemotePairing(const QString& code, QObject* parent)
    : QObject(parent), code_(is_valid_code(code) ? code : random_code()) {}

bool RemotePairing::is_valid_code(const QString& code) {
    if (code.size() != CODE_DIGITS) {
        return false;
    }
    // Compared with '0' and '9' because QChar::isDigit() would also accept the digits of other
    // scripts.
    return std::all_of(code.begin(), code.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString RemotePairing::random_code() {
    // The bound belongs to CODE_DIGITS: 0 to 999999, padded with zeros, so 42 becomes "000042".
    const quint32 n = QRandomGenerator::system()->bounded(1000000u);
    return QStringLiteral("%1").arg(n, CODE_DIGITS, 10, QLatin1Char('0'));
}

bool RemotePairing::constant_time_equals(const QByteArray& a, const QByteArray& b) {
    // Every byte of `a` is looked at whatever `b` holds, so the time tells
    // neither the length of a matching prefix nor where a difference lies.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const int n = a.size();
    for (int i = 0; i < n; ++i) {
        // Wrapping the index lets `b` be shorter, and the empty case avoids a modulo by zero.
        // "1212" still differs from "12" because the sizes were compared first.
        const unsigned char other =
            b.isEmpty() ? 0 : static_cast<unsigned char>(b.at(i % b.size()));
        diff |= static_cast<unsigned char>(a.at(i)) ^ other;
    }
    return diff == 0;
}

void RemotePairing::renew() {
    QString next = random_code();
    while (next == code_) {
        next = random_code();
    }
    code_ = next;
    // Cleared before the signal, so a listener that asks session_valid() already gets false.
    sessions_.clear();
    log(QStringLiteral("Remote control pairing code renewed"));
    Q_EMIT renewed(code_);
}

double RemotePairing::wait_for(int failures, int free_attempts) {
    // The last free attempt that fails starts the first wait.
    const int over = failures - free_attempts + 1;
    // With 5 free attempts, the 4th failure gives 0 and no wait, the 5th 1 s, the 6th 2 s, the
    // 10th 32 s; the 11th would give 64 and is cut to 60. Capping the exponent keeps pow() small
    // however long the row gets.
    if (over <= 0) {
        return 0.0;
    }
    return std::min(MAX_WAIT_SECONDS, std::pow(2.0, std::min(over - 1, 16)));
}

void RemotePairing::note_failure(Limiter& limiter, int free_attempts, double now) {
    ++limiter.failures;
    limiter.blocked_until = now + wait_for(limiter.failures, free_attempts);
}

void RemotePairing::forget_idle_peers(double now) {
    if (peers_.size() < MAX_TRACKED_PEERS) {
        return;
    }
    for (auto it = peers_.begin(); it != peers_.end();) {
        it = it->blocked_until <= now ? peers_.erase(it) : std::next(it);
    }
}

RemotePairing::Result RemotePairing::check(const QString& peer, const QString& code) {
    return attempt(peer, code, code_, QStringLiteral("pairing code"));
}

QString RemotePairing::api_token() const {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayLiteral("quorvelith-remote-api-token:") + code_.toUtf8(),
        QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(32));
}

RemotePairing::Result RemotePairing::check_token(const QString& peer, const QString& token) {
    return attempt(peer, token, api_token(), QStringLiteral("API token"));
}

RemotePairing::Result RemotePairing::attempt(const QString& peer, const QString& given,
                                             const QString& expected, const QString& what) {
    const double now = monotonic();
    forget_idle_peers(now);
    // A reference into the hash, so the cleaning has to come before it, and it must not be used
    // after the remove() below.
    Limiter& mine = peers_[peer];
    const double blocked_until = std::max(mine.blocked_until, all_.blocked_until);
    if (now < blocked_until) {
        // Not even looked at: a guess during the wait tells nothing.
        return {Outcome::Limited, blocked_until - now};
    }
    if (constant_time_equals(given.toUtf8(), expected.toUtf8())) {
        // A right answer clears the peer's count and the common one, ending the row of failures
        // for all clients.
        peers_.remove(peer);
        all_ = Limiter{};
        return {Outcome::Accepted, 0.0};
    }
    note_failure(mine, FREE_ATTEMPTS_PER_PEER, now);
    note_failure(all_, FREE_ATTEMPTS_TOTAL, now);
    log(QStringLiteral("Remote control: wrong %1 from %2 (%3 in a row)")
            .arg(what, peer)
            .arg(mine.failures));
    return {Outcome::Wrong, std::max(mine.blocked_until, all_.blocked_until) - now};
}

QString RemotePairing::open_session() {
    QByteArray bytes(16, Qt::Uninitialized);
    // Fills the 16 bytes as four 32-bit words, which become 32 hexadecimal digits.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(bytes.data()),
                                         reinterpret_cast<quint32*>(bytes.data() + bytes.size()));
    const QString token = QString::fromLatin1(bytes.toHex());
    sessions_.append(token);
    // The oldest goes first: the 65th session ends the first one, and that browser has to pair
    // again.
    while (sessions_.size() > MAX_SESSIONS) {
        sessions_.removeFirst();
    }
    return token;
}

bool RemotePairing::session_valid(const QString& token) const {
    if (token.isEmpty()) {
        return false;
    }
    const QByteArray wanted = token.toLatin1();
    bool found = false;
    for (const QString& s : sessions_) {
        // No early exit, so the time does not show which session matched.
        found |= constant_time_equals(s.toLatin1(), wanted);
    }
    return found;
}

} // namespace qv
