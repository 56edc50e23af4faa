// The OSC addresses as a show-control system sends them, read from the
// bytes on the wire: the command each runs, or why it is refused.
#include "showcontrol/osc_commands.h"

#include <QtEndian>
#include <QtTest>

#include <cstring>

using namespace qv;

namespace {

// Ends a string the way OSC wants it: one NUL that is always there, then more until the length
// divides by four. The first NUL is not optional, so "fast", already four bytes long, becomes
// eight.
QByteArray padded(QByteArray s) {
    s.append('\0');
    while (s.size() % 4 != 0) {
        s.append('\0');
    }
    return s;
}

// An OSC message: the type tags name the arguments, given as QVariants
// (int for i, double for f, QString for s).
QByteArray osc(const QByteArray& path, const QByteArray& tags, const QVariantList& args = {}) {
    // The comma is written even when there are no tags, so "/quorvelith/play" (16 characters)
    // gives 20 bytes of address and 4 of tags. Each argument is looked up in the tags by its
    // index, so there must be at least as many tags as arguments.
    QByteArray out = padded(path) + padded("," + tags);
    for (int i = 0; i < args.size(); ++i) {
        char be[4];
        if (tags.at(i) == 'i') {
            qToBigEndian(qint32(args.at(i).toInt()), be);
            out.append(be, 4);
        } else if (tags.at(i) == 'f') {
            const float f = float(args.at(i).toDouble());
            // The float travels as its 32 bits in big-endian order, so the bits are copied into an
            // integer that can be swapped: 1.5 goes out as 3F C0 00 00.
            quint32 bits = 0;
            std::memcpy(&bits, &f, 4);
            qToBigEndian(bits, be);
            out.append(be, 4);
        } else if (tags.at(i) == 's') {
            out += padded(args.at(i).toString().toUtf8());
        }
    }
    return out;
}

// Runs a datagram through both stages and puts the outcome into one string: "unread" when the
// bytes do not parse as a message, "refused" when the message maps to no command, otherwise the
// kind's number and the value that kind carries.
QString describe(const QByteArray& datagram) {
    QString error;
    const std::optional<OscMessage> message = parse_osc_datagram(datagram, &error);
    if (!message) {
        return QStringLiteral("unread");
    }
    const OscCommand mapped = osc_command(*message);
    if (!mapped.command) {
        return QStringLiteral("refused");
    }
    const RemoteCommand& c = *mapped.command;
    QString out = QString::number(int(c.kind));
    switch (c.kind) {
    case RemoteCommand::Kind::SetSpeed:
        out += QStringLiteral(" speed=%1").arg(c.speed);
        break;
    case RemoteCommand::Kind::Nudge:
    case RemoteCommand::Kind::GotoBookmark:
        out += QStringLiteral(" number=%1").arg(c.number);
        break;
    case RemoteCommand::Kind::BlackScreen:
    case RemoteCommand::Kind::VoiceFollow:
        out += c.on.value_or(false) ? QStringLiteral(" on") : QStringLiteral(" off");
        break;
    default:
        break;
    }
    return out;
}

// Builds the expected text in the form describe() gives it. The rest has to begin with the space
// that describe() puts before a value.
QString kind(RemoteCommand::Kind k, const QString& rest = QString()) {
    return QString::number(int(k)) + rest;
}

} // namespace

class TestOscCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs the two slots by name: this one fills the table, and addresses() then runs
    // once for each row.
    void addresses_data();
    void addresses();
};

void TestOscCommands::addresses_data() {
    using K = RemoteCommand::Kind;
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("expected");
    QTest::newRow("play") << osc("/quorvelith/play", "") << kind(K::Play);
    QTest::newRow("pause") << osc("/quorvelith/pause", "") << kind(K::Pause);
    QTest::newRow("toggle") << osc("/quorvelith/toggle", "") << kind(K::PlayPause);
    QTest::newRow("top") << osc("/quorvelith/top", "") << kind(K::Top);
    QTest::newRow("next bookmark") << osc("/quorvelith/bookmark/next", "")
                                   << kind(K::NextBookmark);
    // 1.5 has an exact float form, so its text shows no rounding after the trip through 32 bits.
    QTest::newRow("speed as a float") << osc("/quorvelith/speed", "f", {1.5})
                                      << kind(K::SetSpeed, " speed=1.5");
    QTest::newRow("speed as an int") << osc("/quorvelith/speed", "i", {2})
                                     << kind(K::SetSpeed, " speed=2");
    QTest::newRow("speed too high") << osc("/quorvelith/speed", "f", {9.0}) << "refused";
    QTest::newRow("speed as a word") << osc("/quorvelith/speed", "s", {"fast"}) << "refused";
    QTest::newRow("speed without its number") << osc("/quorvelith/speed", "") << "refused";
    QTest::newRow("nudge back") << osc("/quorvelith/nudge", "i", {-3})
                                << kind(K::Nudge, " number=-3");
    QTest::newRow("nudge too far") << osc("/quorvelith/nudge", "i", {500}) << "refused";
    QTest::newRow("nudge by half a line") << osc("/quorvelith/nudge", "f", {0.5}) << "refused";
    QTest::newRow("bookmark by number") << osc("/quorvelith/bookmark/goto", "i", {2})
                                        << kind(K::GotoBookmark, " number=2");
    QTest::newRow("bookmark zero") << osc("/quorvelith/bookmark/goto", "i", {0}) << "refused";
    QTest::newRow("black screen on") << osc("/quorvelith/blackscreen", "i", {1})
                                     << kind(K::BlackScreen, " on");
    QTest::newRow("black screen off") << osc("/quorvelith/blackscreen", "i", {0})
                                      << kind(K::BlackScreen, " off");
    QTest::newRow("voice follow on") << osc("/quorvelith/voice", "i", {1})
                                     << kind(K::VoiceFollow, " on");
    QTest::newRow("two arguments") << osc("/quorvelith/speed", "ff", {1.0, 2.0}) << "refused";
    QTest::newRow("another program's address") << osc("/cue/go", "") << "refused";
    QTest::newRow("an unknown address of ours") << osc("/quorvelith/rewind", "") << "refused";
    // The whole message is 28 bytes: 20 of address, 4 of tags and 4 of float. Keeping 22 cuts it
    // inside the tag string, before its closing NUL.
    QTest::newRow("cut short") << osc("/quorvelith/speed", "f", {1.0}).left(22) << "unread";
    QTest::newRow("a bundle") << padded("#bundle") + QByteArray(8, '\0') << "unread";
    // The length is given because the second byte is NUL; without it the array would end after the
    // first byte.
    QTest::newRow("noise") << QByteArray("\xff\x00garbage", 9) << "unread";
}

void TestOscCommands::addresses() {
    QFETCH(QByteArray, datagram);
    QFETCH(QString, expected);
    QCOMPARE(describe(datagram), expected);
}

QTEST_GUILESS_MAIN(TestOscCommands)
#include "test_osc_commands.moc"
