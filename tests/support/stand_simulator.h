#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QSerialPort;

namespace qvtest {

// Stand controllers on one serial bus, as the program meets them: it opens
// one end of a pty pair at 9600 8N1 and speaks the DT protocol.
//   /{a}&        presence probe: a present stand answers one line
//   /{a}A{n}     load target position n      /{a}R   run what was loaded
//   /{a}A{n}R    load and run                /{a}T   stop
//   /_R /_T /_ZR the same for every stand (Z initialises: position 0)
// Moves complete at once. Every received line is recorded with the time it
// arrived (milliseconds since the simulator was made).
class StandSimulator : public QObject {
    Q_OBJECT
public:
    struct ReceivedLine {
        QString text;
        double t_ms;
    };

    explicit StandSimulator(int stand_count = 4, QObject* parent = nullptr);
    ~StandSimulator() override;

    bool open(const QString& path);
    void close();
    bool is_open() const;

    // Which stands are powered: only they act on commands and answer probes.
    void set_present(const QList<int>& stand_ids);
    // Decides probe by probe whether a present stand answers; `nth` counts
    // that stand's probes from 1. Unset: every probe is answered.
    void set_probe_policy(std::function<bool(int stand_id, int nth)> policy);
    // Answers come this much later (0: at once).
    void set_reply_delay_ms(int delay_ms) { reply_delay_ms_ = delay_ms; }
    // Text of a probe answer; {a} is replaced by the address.
    void set_reply_text(const QString& text) { reply_text_ = text; }

    int stand_count() const { return stand_count_; }
    int position_steps(int stand_id) const { return position_.value(stand_id, 0); }
    int loaded_steps(int stand_id) const { return loaded_.value(stand_id, -1); }
    int probes_of(int stand_id) const { return probes_.value(stand_id, 0); }
    int stops_of(int stand_id) const { return stops_.value(stand_id, 0); }
    int initialisations() const { return initialisations_; }
    void set_position_steps(int stand_id, int steps) { position_[stand_id] = steps; }

    // Every target a stand was run to, in the order the runs arrived.
    struct Target {
        int stand_id;
        int steps;
        double t_ms;
    };
    const QList<Target>& targets() const { return targets_; }
    // The targets of one stand in order, repeats of the same target folded.
    QList<int> target_walk(int stand_id) const;

    const QList<ReceivedLine>& lines() const { return lines_; }
    QStringList texts() const;
    // Lines received at or after `from` (an index into lines()).
    QList<ReceivedLine> lines_since(int from) const { return lines_.mid(from); }
    void clear_lines() { lines_.clear(); }
    double now_ms() const { return double(clock_.nsecsElapsed()) / 1.0e6; }

    // Writes bytes to the program as they are (replies, noise, floods).
    void send_raw(const QByteArray& bytes);

    static QString address_of(int stand_id);

Q_SIGNALS:
    void line_received(const QString& line);

private:
    void on_ready_read();
    void handle_line(const QString& line);
    void apply(int stand_id, QChar command, bool has_arg, int arg);
    void answer_probe(int stand_id);
    int stand_of(QChar address) const;

    int stand_count_;
    QSerialPort* port_ = nullptr;
    QElapsedTimer clock_;
    QByteArray buffer_;
    QList<ReceivedLine> lines_;
    QList<Target> targets_;
    QSet<int> present_;
    std::function<bool(int, int)> probe_policy_;
    int reply_delay_ms_ = 0;
    QString reply_text_ = QStringLiteral("/0@{a} ready");
    QHash<int, int> position_;
    QHash<int, int> loaded_;
    QHash<int, int> probes_;
    QHash<int, int> stops_;
    int initialisations_ = 0;
};

} // namespace qvtest
