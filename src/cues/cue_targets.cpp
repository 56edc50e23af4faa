/*
 * Checks, stores and expands cue targets. load and save carry the list through one QSettings
 * array, and problem decides whether a target is complete. The two expansion functions put the
 * cue's name into the OSC arguments or the HTTP body when a cue fires. problem runs the same
 * argument parser, so arguments it accepts also parse with a real cue name.
 */
#include "cues/cue_targets.h"

#include "text/json_string.h"

#include <QSet>
#include <QSettings>
#include <QUrl>

namespace qv {

namespace {

const QString PLACEHOLDER = QStringLiteral("{cue}");

QString kind_key(CueTarget::Kind kind) {
    return kind == CueTarget::Kind::Http ? QStringLiteral("http") : QStringLiteral("osc");
}

} // namespace

// CueTargetStore uses this to tell whether a list has changed. A new field belongs here as well as
// in load and save, or an edit to that field alone is not stored.
bool CueTarget::operator==(const CueTarget& o) const {
    return name == o.name && kind == o.kind && host == o.host && port == o.port &&
           address == o.address && arguments == o.arguments && method == o.method && url == o.url &&
           body == o.body;
}

// Returns the first fault found. Past the name, just the fields of the chosen kind are checked, so
// an OSC target may carry a half-written URL.
QString CueTarget::problem() const {
    if (name.trimmed().isEmpty()) {
        return QStringLiteral("The target has no name");
    }
    if (kind == Kind::Osc) {
        if (host.trimmed().isEmpty()) {
            return QStringLiteral("No host");
        }
        if (port < 1 || port > 65535) {
            return QStringLiteral("The port is not between 1 and 65535");
        }
        if (!address.startsWith(QLatin1Char('/'))) {
            return QStringLiteral("An OSC address starts with /");
        }
        // An empty cue name is enough here: quotes are matched before {cue} is replaced, so the
        // name cannot change the outcome.
        if (!parse_osc_arguments(arguments, QString())) {
            return QStringLiteral("A quote in the arguments is not closed");
        }
        return {};
    }
    const QUrl u(url, QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty() ||
        (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https"))) {
        return QStringLiteral("The URL is not an http or https address");
    }
    static const QSet<QString> methods{QStringLiteral("GET"), QStringLiteral("POST"),
                                       QStringLiteral("PUT"), QStringLiteral("PATCH"),
                                       QStringLiteral("DELETE")};
    // The comparison is case-sensitive; load upper-cases the stored method so that "post" passes.
    if (!methods.contains(method)) {
        return QStringLiteral("The method is not GET, POST, PUT, PATCH or DELETE");
    }
    return {};
}

QString CueTarget::describe() const {
    if (kind == Kind::Osc) {
        return QStringLiteral("osc %1:%2%3").arg(host).arg(port).arg(address);
    }
    return QStringLiteral("http %1 %2").arg(method, url);
}

QList<CueTarget> CueTarget::load(QSettings& settings) {
    QList<CueTarget> out;
    QSet<QString> names;
    const int n = settings.beginReadArray(QStringLiteral("cue_targets"));
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        CueTarget t;
        t.name = settings.value(QStringLiteral("name")).toString().trimmed();
        if (t.name.isEmpty() || names.contains(t.name)) {
            continue;
        }
        // Any stored kind other than "http", including a missing one, loads as OSC.
        t.kind = settings.value(QStringLiteral("kind")).toString() == QLatin1String("http")
                     ? Kind::Http
                     : Kind::Osc;
        t.host = settings.value(QStringLiteral("host"), t.host).toString();
        bool ok = false;
        const int port = settings.value(QStringLiteral("port"), t.port).toInt(&ok);
        // A missing port gives the default 53000, but one that is not a number becomes 0, which
        // problem reports.
        t.port = ok ? port : 0;
        t.address = settings.value(QStringLiteral("address"), t.address).toString();
        t.arguments = settings.value(QStringLiteral("arguments")).toString();
        t.method = settings.value(QStringLiteral("method"), t.method).toString().toUpper();
        t.url = settings.value(QStringLiteral("url")).toString();
        t.body = settings.value(QStringLiteral("body")).toString();
        names.insert(t.name);
        out << t;
    }
    settings.endArray();
    return out;
}

void CueTarget::save(QSettings& settings, const QList<CueTarget>& targets) {
    // Clears the old array first; otherwise going from five targets to three would leave the keys
    // of the last two in the settings.
    settings.remove(QStringLiteral("cue_targets"));
    settings.beginWriteArray(QStringLiteral("cue_targets"), targets.size());
    for (int i = 0; i < targets.size(); ++i) {
        const CueTarget& t = targets.at(i);
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("name"), t.name);
        settings.setValue(QStringLiteral("kind"), kind_key(t.kind));
        settings.setValue(QStringLiteral("host"), t.host);
        settings.setValue(QStringLiteral("port"), t.port);
        settings.setValue(QStringLiteral("address"), t.address);
        settings.setValue(QStringLiteral("arguments"), t.arguments);
        settings.setValue(QStringLiteral("method"), t.method);
        settings.setValue(QStringLiteral("url"), t.url);
        settings.setValue(QStringLiteral("body"), t.body);
    }
    settings.endArray();
    settings.sync();
}

// The result points into the given list, so it is valid until that list is changed or destroyed.
const CueTarget* find_cue_target(const QList<CueTarget>& targets, const QString& name) {
    for (const CueTarget& t : targets) {
        if (t.name == name) {
            return &t;
        }
    }
    return nullptr;
}

// Splits first, then types each token. For the cue Go, the text 1 0.5 "2" {cue} gives int 1, float
// 0.5, string 2 and string Go. Empty text gives an empty list, which is not a failure.
std::optional<QList<QVariant>> parse_osc_arguments(const QString& text, const QString& cue_name) {
    QList<QVariant> out;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        if (text.at(i).isSpace()) {
            ++i;
            continue;
        }
        QString token;
        bool quoted = false;
        // A quote has meaning just at the start of a token: a"b is one string with the quote in
        // it. Two quotes together give an empty string argument.
        if (text.at(i) == QLatin1Char('"')) {
            quoted = true;
            const int close = text.indexOf(QLatin1Char('"'), i + 1);
            if (close < 0) {
                return std::nullopt;
            }
            token = text.mid(i + 1, close - i - 1);
            i = close + 1;
        } else {
            const int start = i;
            while (i < n && !text.at(i).isSpace()) {
                ++i;
            }
            token = text.mid(start, i - start);
        }
        // Replaced after splitting, so a cue name with spaces stays one argument and a quote in it
        // is plain text. Unquoted, a cue named 7 goes out as an int.
        token.replace(PLACEHOLDER, cue_name);
        if (!quoted) {
            bool ok = false;
            const int v = token.toInt(&ok);
            if (ok) {
                out << QVariant(v);
                continue;
            }
            const float f = token.toFloat(&ok);
            // The point is required, so 1e3 stays a string, as does a whole number too large for
            // an int, such as 3000000000.
            if (ok && token.contains(QLatin1Char('.'))) {
                out << QVariant(f);
                continue;
            }
        }
        out << QVariant(token);
    }
    return out;
}

// The body supplies the surrounding quotes itself: "{cue}" with the name Go becomes "Go".
QString expand_http_body(const QString& body, const QString& cue_name) {
    QString out = body;
    // The escaped text inside a JSON string literal, without its quotes.
    const QString literal = json_ascii_string(cue_name);
    out.replace(PLACEHOLDER, literal.mid(1, literal.size() - 2));
    return out;
}

} // namespace qv
