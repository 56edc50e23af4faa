#include "diagnostics/redaction.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace qv {

namespace {
const QString REDACTED = QStringLiteral("[REDACTED]");

// Names are matched whole or as the tail of a longer name (refresh_token,
// x-api-key, client_secret, user_password).
const QString SECRET_NAME = QStringLiteral(
    R"((?:[A-Za-z0-9_\-]*(?:token|secret|password|passwd|api[_\-]?key|apikey|auth[_\-]?code)|code_verifier|authorization|cookie))");
// In URLs and parameter lists the bare names "key" and "code" carry API keys
// and OAuth authorisation codes; in free text they are too common to redact.
const QString SECRET_PARAMETER = QStringLiteral("(?:%1|key|code)").arg(SECRET_NAME);

const QRegularExpression& field_pattern() {
    // name=value, name: value, "name": "value", 'name': 'value'
    static const QRegularExpression re(
        QStringLiteral(R"((["']?\b%1["']?\s*[=:]\s*)(["']?)([^"'\s&,;}\]]+))").arg(SECRET_NAME),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& bearer_pattern() {
    static const QRegularExpression re(QStringLiteral(R"(\b(Bearer|Basic)\s+[A-Za-z0-9\-._~+/=]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}
} // namespace

bool is_secret_field_name(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^%1$").arg(SECRET_PARAMETER),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(name).hasMatch();
}

QString redact_secrets(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    QString out = text;
    out.replace(bearer_pattern(), QStringLiteral("\\1 ") + REDACTED);
    out.replace(field_pattern(), QStringLiteral("\\1\\2") + REDACTED);
    return out;
}

QString redact_url(const QString& url) {
    QUrl parsed(url);
    if (!parsed.isValid()) {
        return redact_secrets(url);
    }
    if (!parsed.password().isEmpty()) {
        parsed.setPassword(REDACTED);
    }
    if (parsed.hasQuery()) {
        QUrlQuery query(parsed);
        auto items = query.queryItems(QUrl::FullyEncoded);
        for (auto& item : items) {
            if (is_secret_field_name(QUrl::fromPercentEncoding(item.first.toUtf8()))) {
                item.second = REDACTED;
            }
        }
        query.setQueryItems(items);
        parsed.setQuery(query);
    }
    if (parsed.hasFragment()) {
        // OAuth implicit flows return tokens in the fragment.
        parsed.setFragment(redact_secrets(parsed.fragment()));
    }
    return parsed.toString(QUrl::FullyEncoded);
}

} // namespace qv
