#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace qv {

// The pairing code of the remote control and the guard against guessing it:
// a six-digit code from the system's secure random source, the sessions of
// paired browsers, and a growing wait after repeated wrong codes (per client
// address and for all clients together). Time is read from the program's
// monotonic clock.
class RemotePairing : public QObject {
    Q_OBJECT
public:
    static constexpr int CODE_DIGITS = 6;
    // Wrong codes looked at before waits begin, per address and in total;
    // the last of them starts a wait of a second, and each further one
    // doubles it.
    static constexpr int FREE_ATTEMPTS_PER_PEER = 5;
    static constexpr int FREE_ATTEMPTS_TOTAL = 20;
    static constexpr double MAX_WAIT_SECONDS = 60.0;
    static constexpr int MAX_SESSIONS = 64;

    enum class Outcome { Accepted, Wrong, Limited };
    struct Result {
        Outcome outcome = Outcome::Wrong;
        // While limited: seconds until the next attempt is looked at.
        double retry_after = 0.0;
    };

    // Starts with `code` when it is a valid code (a stored one), else a new one.
    explicit RemotePairing(const QString& code = QString(), QObject* parent = nullptr);

    QString code() const { return code_; }
    static bool is_valid_code(const QString& code);
    static QString random_code();
    // Equal texts, compared in time that does not depend on where they differ.
    static bool constant_time_equals(const QByteArray& a, const QByteArray& b);

    // A new code; every session ends (listeners drop their clients).
    void renew();
    // One attempt from a client address.
    Result check(const QString& peer, const QString& code);

    // The token of the HTTP command API, shown beside the code: derived from
    // the code, so it lasts exactly as long (New Code renews both) and
    // nothing more is stored. 32 hexadecimal digits.
    QString api_token() const;
    // One request's token, under the same growing waits as wrong codes.
    Result check_token(const QString& peer, const QString& token);

    // A session for a browser that gave the right code (sent as a cookie).
    QString open_session();
    bool session_valid(const QString& token) const;

Q_SIGNALS:
    // The code changed: everything paired with the old one is to be dropped.
    void renewed(const QString& code);

private:
    struct Limiter {
        int failures = 0;
        double blocked_until = 0.0;
    };
    Result attempt(const QString& peer, const QString& given, const QString& expected,
                   const QString& what);
    static double wait_for(int failures, int free_attempts);
    void note_failure(Limiter& limiter, int free_attempts, double now);
    void forget_idle_peers(double now);

    QString code_;
    QStringList sessions_;
    QHash<QString, Limiter> peers_;
    Limiter all_;
};

} // namespace qv
