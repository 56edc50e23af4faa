// What a primary sends its standbys and how a standby reads it: a change of
// the script as one replacement that rebuilds the text exactly, and messages
// from the wire checked before they are used.
#include "app/command_line.h"
#include "standby/standby_protocol.h"

#include <QtTest>

using namespace qv;
using namespace qv::standby;

class TestStandbyProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void edits_rebuild_the_text_data();
    void edits_rebuild_the_text();
    void two_changes_far_apart_travel_small();
    void edits_that_do_not_fit_are_refused();
    void messages_from_the_wire_data();
    void messages_from_the_wire();
    void standby_targets_data();
    void standby_targets();
};

void TestStandbyProtocol::edits_rebuild_the_text_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("sent"); // the characters the edit carries
    // Both texts share "Good " in front and "evening." behind, so only the six characters of
    // "rainy " travel.
    QTest::newRow("typing in the middle") << "Good evening." << "Good rainy evening." << 6;
    QTest::newRow("deleting") << "Good rainy evening." << "Good evening." << 0;
    // The common start and the common end are both four letters long here. They must not claim the
    // same letters twice: four are kept and one is sent.
    QTest::newRow("a repeated letter") << "aaaa" << "aaaaa" << 1;
    QTest::newRow("at the start") << "evening" << "Good evening" << 5;
    QTest::newRow("at the end") << "Good" << "Good night" << 6;
    QTest::newRow("equal") << "same" << "same" << 0;
    QTest::newRow("everything") << "abc" << "xyz" << 3;
    QTest::newRow("from nothing") << "" << "new script" << 10;
    // An emoji is two UTF-16 units; its pair is never split.
    QTest::newRow("one of two emoji")
        << QString::fromUtf8("x\xF0\x9F\x98\x80y") << QString::fromUtf8("x\xF0\x9F\x98\x81y")
        << 2;
}

void TestStandbyProtocol::edits_rebuild_the_text() {
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(int, sent);
    const TextEdit edit = edit_between(before, after);
    // The length is checked as well as the result: an edit that replaced the whole text would
    // rebuild it correctly too, but would send too much.
    QCOMPARE(int(edit.insert.size()), sent);
    QVERIFY(!edit.insert.startsWith(QChar(0xDE00)) && !edit.insert.endsWith(QChar(0xD83D)));
    // A refused edit turns into a text that matches no row, so it shows as a failed comparison and
    // no empty optional is read.
    QCOMPARE(apply_edit(before, edit).value_or(QStringLiteral("<refused>")), after);
    // As stretches, through the wire and back.
    const Message m = parse_message(edit_message(7, edits_between(before, after)));
    // A message that fails its checks comes back as Other, so the kind is compared before the
    // edits are put to use.
    QCOMPARE(m.kind, Message::Kind::Edit);
    QCOMPARE(m.revision, 7);
    QCOMPARE(apply_edits(before, m.edits).value_or(QStringLiteral("<refused>")), after);
}

void TestStandbyProtocol::two_changes_far_apart_travel_small() {
    // A word typed at the top of a long script moves a bookmark saved at its
    // end: what travels is the two changes, not the text between them.
    QString before;
    // Makes a text of some 70,000 characters. A single replacement reaching from the first change
    // to the last would have to carry nearly all of it.
    for (int i = 0; i < 2000; ++i) {
        before += QStringLiteral("<p>Paragraph %1 of the story.</p>\n").arg(i);
    }
    before += QStringLiteral("{\"bookmarks\": [{\"position\": 120}]}");
    QString after = before;
    // Position 3 is just behind the first "<p>". The inserted text is 11 characters long, which is
    // why the bookmark moves from 120 to 131.
    after.insert(3, QStringLiteral("Cold open. "));
    after.replace(QStringLiteral("\"position\": 120"), QStringLiteral("\"position\": 131"));
    const std::vector<TextEdit> edits = edits_between(before, after);
    int carried = 0;
    for (const TextEdit& e : edits) {
        carried += e.insert.size();
    }
    // The true differences are about 13 characters, the 11 inserted and two digits of the
    // bookmark. The limit leaves room for less tight edits but not for the text between them.
    QVERIFY2(carried < 200, qPrintable(QString::number(carried)));
    QCOMPARE(*apply_edits(before, edits), after);
}

void TestStandbyProtocol::edits_that_do_not_fit_are_refused() {
    // Either edit would fit the five characters alone. Together they are refused because the
    // second starts at 2, before the place of the first.
    QVERIFY(!apply_edits(QStringLiteral("short"), {TextEdit{3, 1, QString()}, TextEdit{2, 0, QString()}}));
    // Removing five characters from position 3 would reach to 8, past the end at 5.
    QVERIFY(!apply_edit(QStringLiteral("short"), TextEdit{3, 5, QString()}));
    QVERIFY(!apply_edit(QStringLiteral("short"), TextEdit{-1, 0, QStringLiteral("x")}));
    QVERIFY(!apply_edit(QStringLiteral("short"), TextEdit{6, 0, QStringLiteral("x")}));
    // A position equal to the length is still valid and appends; one further, as in the line
    // above, is not.
    QCOMPARE(*apply_edit(QStringLiteral("short"), TextEdit{5, 0, QStringLiteral("er")}),
             QStringLiteral("shorter"));
}

void TestStandbyProtocol::messages_from_the_wire_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("kind");
    // Other stands for every message that is not accepted, whether its type is foreign or its
    // content fails a check.
    const int other = int(Message::Kind::Other);
    QTest::newRow("script") << QByteArray(R"({"type":"standby_script","revision":1,"text":"x"})")
                            << int(Message::Kind::Script);
    QTest::newRow("script without text")
        << QByteArray(R"({"type":"standby_script","revision":1})") << other;
    // Each change is a position, a count of characters removed and the text put in. The base has
    // to be the revision just before the new one, here 2 for 3.
    QTest::newRow("edit") << QByteArray(R"({"type":"standby_edit","revision":3,"base":2,)"
                                        R"("changes":[[0,0,"a"],[9,2,""]]})")
                          << int(Message::Kind::Edit);
    // Revision 3 on base 1 would pass over revision 2, so it does not count as an edit.
    QTest::newRow("edit on another base")
        << QByteArray(R"({"type":"standby_edit","revision":3,"base":1,"changes":[]})") << other;
    QTest::newRow("edit at a fraction")
        << QByteArray(R"({"type":"standby_edit","revision":3,"base":2,"changes":[[0.5,0,""]]})")
        << other;
    QTest::newRow("edit with a short change")
        << QByteArray(R"({"type":"standby_edit","revision":3,"base":2,"changes":[[0,0]]})")
        << other;
    QTest::newRow("position")
        << QByteArray(R"({"type":"standby_position","offset":120,"speed":0.5,"paused":false})")
        << int(Message::Kind::Position);
    QTest::newRow("position before the start")
        << QByteArray(R"({"type":"standby_position","offset":-4,"speed":0.5})") << other;
    QTest::newRow("the remote's own state") << QByteArray(R"({"type":"state","playing":true})")
                                            << other;
}

void TestStandbyProtocol::messages_from_the_wire() {
    QFETCH(QByteArray, json);
    QFETCH(int, kind);
    QCOMPARE(int(parse_message(QJsonDocument::fromJson(json).object()).kind), kind);
}

void TestStandbyProtocol::standby_targets_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("expected"); // host|port, or empty for none
    QTest::addColumn<QString>("file");
    QTest::newRow("host and port")
        << QStringList{"qv", "--standby", "192.168.1.20:8765"} << "192.168.1.20|8765" << "";
    // The value after --standby belongs to the option, so the file is the argument that follows it
    // and not the first one without dashes.
    QTest::newRow("with a file after it")
        << QStringList{"qv", "--standby", "studio-a:8765", "show.qvlith"} << "studio-a|8765"
        << "show.qvlith";
    // The brackets keep the colons of an IPv6 address apart from the one before the port, and they
    // are not part of the host.
    QTest::newRow("equals form") << QStringList{"qv", "--standby=[::1]:9000"} << "::1|9000" << "";
    // Without a port there is no target, yet the word is still used up by the option and is not
    // opened as a file.
    QTest::newRow("no port") << QStringList{"qv", "--standby", "studio-a"} << "" << "";
    // A port has 16 bits, so 65535 is the highest there is.
    QTest::newRow("port out of range") << QStringList{"qv", "--standby", "h:70000"} << "" << "";
    QTest::newRow("a path is not a host")
        << QStringList{"qv", "--standby", "h/x:80"} << "" << "";
    QTest::newRow("absent") << QStringList{"qv", "show.qvlith"} << "" << "show.qvlith";
}

void TestStandbyProtocol::standby_targets() {
    QFETCH(QStringList, args);
    QFETCH(QString, expected);
    QFETCH(QString, file);
    const std::optional<StandbyTarget> target = standby_argument(args);
    // Host and port are joined into one text so that a missing target can be compared too: it
    // gives a null string, which equals the empty one in the table.
    QCOMPARE(target ? QStringLiteral("%1|%2").arg(target->host).arg(target->port) : QString(),
             expected);
    QCOMPARE(startup_file_argument(args), file);
}

QTEST_GUILESS_MAIN(TestStandbyProtocol)
#include "test_standby_protocol.moc"
