/*
 * Translates between the program's values and the text lines of the stand controllers, and
 * steadies the list of detected stands. Outgoing, ids become address characters, heights become
 * motor steps and a command becomes bytes. Incoming, received bytes are cut into lines. For
 * detection, choose_stable_detection settles one run from its passes, and DetectionHysteresis
 * compares such results across runs. That struct holds the only state kept between calls; the
 * other functions work on their arguments alone.
 */
#include "presidentials/dt_protocol.h"

#include "app/settings.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace qv {

QString stand_id_to_addr_char(int stand_id) {
    if (stand_id >= 1 && stand_id <= 9) {
        return QString(QChar(QLatin1Char(char('0' + stand_id))));
    }
    if (stand_id >= 10 && stand_id <= 35) {
        // 10 gives "A" and 35 gives "Z"; 0 and 36 miss both ranges and fall to "1".
        return QString(QChar(QLatin1Char(char('A' + stand_id - 10))));
    }
    return QStringLiteral("1");
}

QString stand_id_to_addr_char(const QVariant& stand_id) {
    int id = 0;
    if (!coerce_int(stand_id, &id)) {
        return QStringLiteral("1");
    }
    return stand_id_to_addr_char(id);
}

std::optional<int> addr_char_to_stand_id(const QString& addr_char) {
    if (addr_char.size() != 1) {
        return std::nullopt;
    }
    const QChar c = addr_char.at(0).toUpper();
    // "0" is accepted and gives 0, an id that stand_id_to_addr_char does not map back to "0". The
    // all-stands address "_" gives nothing.
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
        return c.unicode() - '0';
    }
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
        return 10 + (c.unicode() - 'A');
    }
    return std::nullopt;
}

int inches_to_steps(double inches) {
    // Garbage must never turn into a full-height move.
    if (!std::isfinite(inches)) {
        // Without this, positive infinity would be clamped to 38400, and NaN would pass the clamp
        // into an undefined conversion to int.
        return 0;
    }
    const double steps = std::nearbyint(inches * STEPS_PER_INCH);
    // Clamped while still a double, because converting an out-of-range double to int is undefined.
    // 24.5 inches is 39200 steps and becomes 38400; -1 becomes 0.
    return int(std::clamp(steps, 0.0, double(MAX_STAND_STEPS)));
}

int inches_to_steps(const QVariant& inches) {
    // A bool counts as a number here, so true is one inch, or 1600 steps.
    if (is_numeric_variant(inches) || inches.userType() == QMetaType::Bool) {
        return inches_to_steps(inches.toDouble());
    }
    switch (inches.userType()) {
    case QMetaType::QString: {
        bool ok = false;
        // Parsed with a decimal point whatever the system locale: " 12.5 " gives 20000 steps,
        // while "12,5" fails and gives 0.
        const double value = inches.toString().trimmed().toDouble(&ok);
        return ok ? inches_to_steps(value) : 0;
    }
    default:
        return 0;
    }
}

QByteArray encode_dt_line(const QString& line) {
    QByteArray bytes;
    bytes.reserve(line.size() + 2);
    for (const QChar c : line) {
        if (c.unicode() < 0x80) {
            bytes.append(char(c.unicode()));
        }
    }
    bytes.append("\r\n", 2);
    return bytes;
}

QStringList take_rx_lines(QByteArray& buffer) {
    QStringList lines;
    int start = 0;
    while (true) {
        const int nl = buffer.indexOf('\n', start);
        if (nl < 0) {
            break;
        }
        // Decoding waits for the whole line, so a multi-byte character split between two reads is
        // joined first. With "OK\r\nA" in the buffer, "OK" is returned and "A" stays for the next
        // call.
        const QString line = QString::fromUtf8(buffer.constData() + start, nl - start).trimmed();
        if (!line.isEmpty()) {
            lines.append(line);
        }
        start = nl + 1;
    }
    if (start > 0) {
        buffer.remove(0, start);
    }
    return lines;
}

QString format_id_list(const QList<int>& ids) {
    QStringList parts;
    for (int id : ids) {
        parts.append(QString::number(id));
    }
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

QString format_addr_list(const QStringList& addrs) {
    QStringList parts;
    for (const QString& a : addrs) {
        parts.append(QStringLiteral("'") + a + QStringLiteral("'"));
    }
    return QStringLiteral("[") + parts.join(QStringLiteral(", ")) + QStringLiteral("]");
}

QList<int> sorted_unique_ids(QList<int> ids) {
    // std::unique removes only neighbouring duplicates, so the sort must come first.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

QList<int> choose_stable_detection(const QList<int>& r1, const QList<int>& r2,
                                   const std::optional<QList<int>>& r3) {
    // Lists are compared element by element, so the same ids in another order count as a different
    // result.
    if (r1 == r2) {
        return r1;
    }
    if (!r3) {
        // Without a third pass the later of the two wins: [1, 2] then [1] gives [1].
        return r2;
    }
    if (r1 == *r3) {
        return r1;
    }
    if (r2 == *r3) {
        return r2;
    }
    return *r3;
}

QList<int> DetectionHysteresis::accept(const QList<int>& chosen_in, QString* deferred_log) {
    const QList<int> chosen = sorted_unique_ids(chosen_in);
    const QSet<int> chosen_set(chosen.begin(), chosen.end());
    const QSet<int> last_set(last_accepted.begin(), last_accepted.end());
    // last_accepted must stay sorted and free of duplicates for this comparison to hold. With
    // nothing accepted yet, the first result is taken without confirmation.
    if (last_accepted.isEmpty() || chosen == last_accepted) {
        if (last_accepted.isEmpty()) {
            last_accepted = chosen;
        }
        pending_increase.reset();
    } else if (last_set.contains(chosen_set)) {
        // Fewer stands: a stand that went away must vanish at once.
        last_accepted = chosen;
        pending_increase.reset();
    } else if (chosen_set.contains(last_set)) {
        // More stands: accept only when the same larger set is seen again.
        if (pending_increase && *pending_increase == chosen) {
            last_accepted = chosen;
            pending_increase.reset();
        } else {
            // From [1], a first [1, 2] is stored here and [1] is returned; a second [1, 2] in a
            // row is accepted. Seeing [1] in between clears the pending set, and a different
            // larger set replaces it.
            pending_increase = chosen;
            if (deferred_log) {
                *deferred_log =
                    QStringLiteral("Deferring increase old=%1 new=%2 (awaiting confirmation)")
                        .arg(format_id_list(last_accepted), format_id_list(chosen));
            }
        }
    } else {
        pending_increase.reset();
    }
    return last_accepted;
}

} // namespace qv
