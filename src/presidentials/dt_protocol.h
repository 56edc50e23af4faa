#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace qv {

// The DT command protocol of the stand controllers: one ASCII line per
// command, "/" + one address character + commands + CR LF.

inline constexpr int STEPS_PER_INCH = 1600;
inline constexpr int MAX_STAND_INCHES = 24;
inline constexpr int MAX_STAND_STEPS = MAX_STAND_INCHES * STEPS_PER_INCH; // 38400
inline const QString ALL_STANDS_ADDR = QStringLiteral("_");

// Stand ids 1..9 -> "1".."9", 10..35 -> "A".."Z"; anything else -> "1".
QString stand_id_to_addr_char(const QVariant& stand_id);
QString stand_id_to_addr_char(int stand_id);

// The reverse: a digit gives its value, a letter 10 + its index (any case);
// anything else gives nothing.
std::optional<int> addr_char_to_stand_id(const QString& addr_char);

// Absolute motor position for a height: inches x 1600, taken to the nearest
// step (halves to even), clamped to 0..38400. Non-numbers give 0.
int inches_to_steps(const QVariant& inches);
int inches_to_steps(double inches);

// One command line as bytes: characters outside ASCII are dropped, CR LF added.
QByteArray encode_dt_line(const QString& line);

// Cuts every complete line (ended by a line feed) off the front of the
// receive buffer, decodes it as UTF-8 (bad bytes replaced) and trims it.
// Empty lines are dropped; bytes after the last line feed stay in the buffer.
QStringList take_rx_lines(QByteArray& buffer);

// "[1, 2]" and "['1', '2']": how id and address lists appear in log lines.
QString format_id_list(const QList<int>& ids);
QString format_addr_list(const QStringList& addrs);

// Sorted, de-duplicated copy.
QList<int> sorted_unique_ids(QList<int> ids);

// Picks the result of a detection run from its passes: two equal passes
// settle it; otherwise the third pass sides with whichever of the first two
// it equals, or wins alone.
QList<int> choose_stable_detection(const QList<int>& r1, const QList<int>& r2,
                                   const std::optional<QList<int>>& r3);

// The hysteresis of stable detection: fewer stands are accepted at once, more
// stands only when the same larger set is seen twice in a row.
struct DetectionHysteresis {
    QList<int> last_accepted;
    std::optional<QList<int>> pending_increase;

    // Feeds one stable result and returns the accepted ids. When an increase
    // is deferred, *deferred_log receives the log line for it.
    QList<int> accept(const QList<int>& chosen, QString* deferred_log = nullptr);
};

} // namespace qv
