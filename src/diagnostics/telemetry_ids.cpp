/*
 * Derives the identifiers that reports carry: short hashes in place of error texts, a random
 * install id, and a readable pseudonym computed from that id. The id and the pseudonym are stored
 * in the settings on first use and read back afterwards, so they stay the same across runs.
 */
#include "diagnostics/telemetry_ids.h"

#include <QCryptographicHash>
#include <QUuid>

namespace qv {

const std::array<const char*, 30> ANON_ADJECTIVES = {
    "Amber",  "Brave", "Bright", "Calm",   "Clever", "Crimson", "Daring", "Dawn",
    "Echo",   "Fuzzy", "Gentle", "Golden", "Happy",  "Harbor",  "Jade",   "Kind",
    "Lucky",  "Merry", "Misty",  "Nimble", "Quiet",  "Rapid",   "Rusty",  "Silent",
    "Silver", "Sunny", "Swift",  "True",   "Velvet", "Wild"};

const std::array<const char*, 30> ANON_ANIMALS = {
    "Bear",  "Bison", "Cougar", "Coyote", "Crane", "Crow",   "Deer",  "Dolphin", "Eagle", "Fox",
    "Heron", "Hawk",  "Koala",  "Lion",   "Lynx",  "Moose",  "Otter", "Owl",     "Panda", "Rabbit",
    "Raven", "Seal",  "Shark",  "Swan",   "Tiger", "Turtle", "Whale", "Wolf",    "Yak",   "Zebra"};

QString hash12(const QString& text) {
    // Keeps "no text" apart from an empty text, which is hashed like any other.
    if (text.isNull()) {
        return QString();
    }
    const QByteArray digest =
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(digest.left(12));
}

QString stack_hash(const QString& traceback) {
    return hash12(traceback);
}

QString generate_anon_slug(const QString& install_id) {
    const QByteArray d = QCryptographicHash::hash(install_id.toUtf8(), QCryptographicHash::Sha256);
    if (d.size() < 6) {
        return QStringLiteral("Misty Otter 000");
    }
    // The unsigned cast keeps bytes above 127 from turning negative, which would break the array
    // index.
    auto byte = [&d](int i) { return quint32(static_cast<unsigned char>(d[i])); };
    // Digest bytes 31, 61, 0, 0, 4, 210 give 31 % 30 = 1 "Brave", 61 % 30 = 1 "Bison" and the
    // number 1234, so "Brave Bison 234".
    const quint32 number = (byte(2) << 24) | (byte(3) << 16) | (byte(4) << 8) | byte(5);
    return QStringLiteral("%1 %2 %3")
        .arg(QLatin1String(ANON_ADJECTIVES[byte(0) % 30]),
             QLatin1String(ANON_ANIMALS[byte(1) % 30]))
        .arg(number % 1000, 3, 10, QLatin1Char('0'));
}

QString get_or_create_install_id(QSettings& settings) {
    const QString key = QStringLiteral("analytics/install_id");
    QString id = settings.value(key).toString().trimmed();
    if (id.isEmpty()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        settings.setValue(key, id);
        // Written out at once, so the new id survives a crash later in the run.
        settings.sync();
    }
    return id;
}

QString get_or_create_anon_slug(QSettings& settings, const QString& install_id) {
    const QString key = QStringLiteral("analytics/anon_slug");
    QString slug = settings.value(key).toString().trimmed();
    // A stored pseudonym wins even if install_id has changed since.
    if (slug.isEmpty()) {
        slug = generate_anon_slug(install_id);
        settings.setValue(key, slug);
        settings.sync();
    }
    return slug;
}

} // namespace qv
