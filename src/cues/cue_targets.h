#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class QSettings;

namespace qv {

// Where a cue's message goes: a place the operator set up in the settings.
// A cue in a script names one of these by its name and carries nothing of
// the address, so a script from elsewhere can only reach what the operator
// listed here.
struct CueTarget {
    enum class Kind { Osc, Http };

    QString name;
    Kind kind = Kind::Osc;
    // OSC: a UDP datagram to host:port with this address and arguments.
    QString host = QStringLiteral("127.0.0.1");
    int port = 53000;
    QString address = QStringLiteral("/cue");
    // Space-separated: whole numbers go as int32, numbers with a point as
    // float, anything else (or text in double quotes) as a string. {cue}
    // stands for the firing cue's name.
    QString arguments;
    // HTTP: a request; {cue} in the body stands for the cue's name (escaped
    // for a JSON string).
    QString method = QStringLiteral("POST");
    QString url;
    QString body;

    bool operator==(const CueTarget& o) const;
    bool operator!=(const CueTarget& o) const { return !(*this == o); }

    // Empty when the target can be sent to, else why not.
    QString problem() const;
    // "osc 127.0.0.1:53000/cue" or "http POST http://...": for the log and lists.
    QString describe() const;

    // The stored list (app store, array "cue_targets"); entries without a
    // name are skipped, and of two with one name the first counts.
    static QList<CueTarget> load(QSettings& settings);
    static void save(QSettings& settings, const QList<CueTarget>& targets);
};

const CueTarget* find_cue_target(const QList<CueTarget>& targets, const QString& name);

// The OSC arguments of `text` with {cue} replaced by `cue_name`: ints,
// floats (as float) and strings; nothing when a quote is left open.
std::optional<QList<QVariant>> parse_osc_arguments(const QString& text, const QString& cue_name);

// The body with {cue} replaced by the JSON-string-escaped cue name.
QString expand_http_body(const QString& body, const QString& cue_name);

} // namespace qv
