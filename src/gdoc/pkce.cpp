/*
 * Makes the random values of a PKCE sign-in: system random bytes become URL-safe text, and the
 * challenge is derived from the verifier.
 */
#include "gdoc/pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <cstring>
#include <vector>

namespace qv {

QString b64url_no_pad(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QByteArray secure_random_bytes(int count) {
    // Qt's system generator reads the operating system's secure source
    // (getrandom on Linux), never a seeded pseudo-random sequence.
    QByteArray out(count, '\0');
    // The generator fills whole 32-bit words, so the count is rounded up: 16 bytes take 4 words, 5
    // bytes take 2.
    std::vector<quint32> words(size_t(count + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), qsizetype(words.size()));
    memcpy(out.data(), words.data(), size_t(count));
    return out;
}

PkcePair make_pkce_pair() {
    PkcePair pair;
    pair.verifier = b64url_no_pad(secure_random_bytes(64));
    // The hash covers the verifier's characters, not the 64 raw bytes, because the text is what
    // the token endpoint receives and hashes again.
    pair.challenge = b64url_no_pad(
        QCryptographicHash::hash(pair.verifier.toLatin1(), QCryptographicHash::Sha256));
    return pair;
}

QString make_oauth_state() {
    return b64url_no_pad(secure_random_bytes(16));
}

} // namespace qv
