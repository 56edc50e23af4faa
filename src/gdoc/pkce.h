#pragma once

#include <QByteArray>
#include <QString>

namespace qv {

// Base64 with the URL-safe alphabet and no "=" padding.
QString b64url_no_pad(const QByteArray& bytes);
// Random bytes from the operating system's secure source.
QByteArray secure_random_bytes(int count);

struct PkcePair {
    QString verifier;  // 86 characters: 64 random bytes
    QString challenge; // 43 characters: SHA-256 of the verifier, S256 method
};
PkcePair make_pkce_pair();
// The sign-in's state value: 16 random bytes, 22 characters.
QString make_oauth_state();

} // namespace qv
