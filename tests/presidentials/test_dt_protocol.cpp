/*
 * Checks the text protocol helpers for the stands with plain values and no serial port: stand
 * numbers to address characters and back, inches to steps, outgoing lines to bytes, and received
 * bytes to lines. The later tests cover how a detected set of stands is settled: first a choice
 * among up to three results, then a filter that keeps state between calls and holds back growth
 * until it is seen twice in a row. The tables of cases sit in the _data slots, and the slot of the
 * same name does the comparing.
 */
#include "presidentials/dt_protocol.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace qv;

using IdList = QList<int>;
// Table columns and QFETCH go through Qt's metatype system, which has to know the type; the alias
// gives the column and the fetch one name to agree on.
Q_DECLARE_METATYPE(IdList)
using OptIdList = std::optional<QList<int>>;
Q_DECLARE_METATYPE(OptIdList)

class TestDtProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void address_of_stand_data();
    void address_of_stand();
    void stand_of_address_data();
    void stand_of_address();
    void steps_of_inches_data();
    void steps_of_inches();
    void encoded_line_drops_non_ascii();
    void rx_lines_data();
    void rx_lines();
    void rx_line_split_over_two_reads();
    void stable_choice_data();
    void stable_choice();
    void hysteresis_data();
    void hysteresis();
    void hysteresis_logs_deferred_increase();
    void log_list_forms();
};

// Addresses run 1 to 9 and then A to Z for 10 to 35, so 12 is the third letter, C. Anything
// outside 1 to 35, or not a number, gives "1", which is also the address of stand 1.
void TestDtProtocol::address_of_stand_data() {
    QTest::addColumn<QVariant>("stand_id");
    QTest::addColumn<QString>("addr");
    QTest::newRow("1 -> 1") << QVariant(1) << "1";
    QTest::newRow("9 -> 9") << QVariant(9) << "9";
    QTest::newRow("10 -> A") << QVariant(10) << "A";
    QTest::newRow("15 -> F") << QVariant(15) << "F";
    QTest::newRow("35 -> Z") << QVariant(35) << "Z";
    QTest::newRow("robustness: 0 -> 1") << QVariant(0) << "1";
    QTest::newRow("robustness: 36 -> 1") << QVariant(36) << "1";
    QTest::newRow("robustness: -4 -> 1") << QVariant(-4) << "1";
    QTest::newRow("robustness: x -> 1") << QVariant(QStringLiteral("x")) << "1";
    QTest::newRow("robustness: null -> 1") << QVariant() << "1";
    QTest::newRow("text 12 -> C") << QVariant(QStringLiteral("12")) << "C";
}

void TestDtProtocol::address_of_stand() {
    QFETCH(QVariant, stand_id);
    QFETCH(QString, addr);
    QCOMPARE(stand_id_to_addr_char(stand_id), addr);
}

void TestDtProtocol::stand_of_address_data() {
    QTest::addColumn<QString>("addr");
    QTest::addColumn<int>("stand_id"); // 0: none
    QTest::newRow("digit") << "7" << 7;
    QTest::newRow("A") << "A" << 10;
    QTest::newRow("lower f") << "f" << 15;
    QTest::newRow("Z") << "Z" << 35;
    QTest::newRow("robustness: underscore") << "_" << 0;
    QTest::newRow("robustness: two chars") << "12" << 0;
    QTest::newRow("robustness: empty") << "" << 0;
}

void TestDtProtocol::stand_of_address() {
    QFETCH(QString, addr);
    QFETCH(int, stand_id);
    QCOMPARE(addr_char_to_stand_id(addr).value_or(0), stand_id);
    if (stand_id >= 1) {
        QCOMPARE(stand_id_to_addr_char(stand_id), addr.toUpper());
    }
}

// One inch is 1600 steps and the range is 0 to 24 inches, so the top is 24 * 1600 = 38400. For
// 1.0004 the product is 1600.64, which rounds to 1601.
void TestDtProtocol::steps_of_inches_data() {
    QTest::addColumn<QVariant>("inches");
    QTest::addColumn<int>("steps");
    QTest::newRow("0") << QVariant(0) << 0;
    QTest::newRow("12") << QVariant(12) << 19200;
    QTest::newRow("24 is the top") << QVariant(24) << 38400;
    QTest::newRow("30 clamps to the top") << QVariant(30) << 38400;
    QTest::newRow("-3 clamps to 0") << QVariant(-3) << 0;
    QTest::newRow("fraction rounds to nearest step") << QVariant(1.0004) << 1601;
    // 1/128 inch is exactly 12.5 steps, 3/128 exactly 37.5.
    QTest::newRow("half step goes to even (down)") << QVariant(1.0 / 128.0) << 12;
    // Both fractions are exact in binary, so these are true ties: 12.5 goes to 12 and 37.5 to 38,
    // where rounding halves up would give 13 for the first.
    QTest::newRow("half step goes to even (up)") << QVariant(3.0 / 128.0) << 38;
    QTest::newRow("numeric text") << QVariant(QStringLiteral("2")) << 3200;
    QTest::newRow("robustness: text") << QVariant(QStringLiteral("tall")) << 0;
    QTest::newRow("robustness: null") << QVariant() << 0;
    QTest::newRow("robustness: NaN") << QVariant(std::nan("")) << 0;
    QTest::newRow("robustness: infinity never means full height")
        << QVariant(std::numeric_limits<double>::infinity()) << 0;
}

void TestDtProtocol::steps_of_inches() {
    QFETCH(QVariant, inches);
    QFETCH(int, steps);
    QCOMPARE(inches_to_steps(inches), steps);
}

void TestDtProtocol::encoded_line_drops_non_ascii() {
    QCOMPARE(encode_dt_line(QStringLiteral("/1A1600R")), QByteArray("/1A1600R\r\n"));
    QCOMPARE(encode_dt_line(QStringLiteral("/1é&")), QByteArray("/1&\r\n"));
}

void TestDtProtocol::rx_lines_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("rest");
    QTest::newRow("one line with CR LF")
        << QByteArray("/0@ ok\r\n") << QStringList{"/0@ ok"} << QByteArray();
    QTest::newRow("two lines and a tail")
        << QByteArray("a\nb\r\npart") << QStringList{"a", "b"} << QByteArray("part");
    // Lines are trimmed as well as split, so " x " comes out as "x" and the two lines with nothing
    // but white space vanish.
    QTest::newRow("blank lines are dropped")
        << QByteArray("\r\n  \n x \n") << QStringList{"x"} << QByteArray();
    // Only a line feed ends a line; a lone carriage return stays in the rest, untrimmed, as its
    // line feed may still come.
    QTest::newRow("no line feed keeps everything")
        << QByteArray("waiting\r") << QStringList{} << QByteArray("waiting\r");
    QTest::newRow("bad UTF-8 is replaced, not lost")
        << QByteArray("ok\xff\xfe\n") << QStringList{QStringLiteral("ok\uFFFD\uFFFD")}
        << QByteArray();
    QTest::newRow("UTF-8 decoded")
        << QByteArray("h\xc3\xb6he\n") << QStringList{"h\u00f6he"} << QByteArray();
}

void TestDtProtocol::rx_lines() {
    QFETCH(QByteArray, input);
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, rest);
    QByteArray buffer = input;
    QCOMPARE(take_rx_lines(buffer), lines);
    // The buffer is changed in place: finished lines are taken off and the unfinished tail is left
    // for the next read.
    QCOMPARE(buffer, rest);
}

void TestDtProtocol::rx_line_split_over_two_reads() {
    QByteArray buffer("/0@ re");
    QVERIFY(take_rx_lines(buffer).isEmpty());
    buffer.append("ady\r\n/0");
    QCOMPARE(take_rx_lines(buffer), QStringList{"/0@ ready"});
    QCOMPARE(buffer, QByteArray("/0"));
}

void TestDtProtocol::stable_choice_data() {
    QTest::addColumn<IdList>("r1");
    QTest::addColumn<IdList>("r2");
    // An empty optional means that no third result was taken, which differs from a third result
    // that found no stands.
    QTest::addColumn<OptIdList>("r3");
    QTest::addColumn<IdList>("chosen");
    QTest::newRow("agree") << IdList{1, 2} << IdList{1, 2} << OptIdList() << IdList{1, 2};
    QTest::newRow("third sides with second")
        << IdList{1, 2} << IdList{1} << OptIdList(IdList{1}) << IdList{1};
    QTest::newRow("third sides with first")
        << IdList{1} << IdList{1, 2} << OptIdList(IdList{1}) << IdList{1};
    // In each row where the first two differ, the chosen list is equal to the third.
    QTest::newRow("all differ: third wins")
        << IdList{1} << IdList{2} << OptIdList(IdList{3}) << IdList{3};
}

void TestDtProtocol::stable_choice() {
    QFETCH(IdList, r1);
    QFETCH(IdList, r2);
    QFETCH(OptIdList, r3);
    QFETCH(IdList, chosen);
    QCOMPARE(choose_stable_detection(r1, r2, r3), chosen);
}

void TestDtProtocol::hysteresis_data() {
    // A run of stable results fed in turn, and what each one accepts.
    QTest::addColumn<QList<IdList>>("results");
    QTest::addColumn<QList<IdList>>("accepted");
    QTest::newRow("first result is accepted") << QList<IdList>{{1}} << QList<IdList>{{1}};
    QTest::newRow("increase deferred, then accepted on the second sighting")
        << QList<IdList>{{1}, {1, 2}, {1, 2}} << QList<IdList>{{1}, {1}, {1, 2}};
    QTest::newRow("decrease accepted at once")
        << QList<IdList>{{1, 2}, {1}} << QList<IdList>{{1, 2}, {1}};
    // Same size but not a superset: 3 is new and 2 is missing, so this is neither a plain increase
    // nor a plain decrease.
    QTest::newRow("swap keeps the old set")
        << QList<IdList>{{1, 2}, {1, 3}} << QList<IdList>{{1, 2}, {1, 2}};
    QTest::newRow("an interrupted increase starts over")
        << QList<IdList>{{1}, {1, 2}, {1}, {1, 2}} << QList<IdList>{{1}, {1}, {1}, {1}};
    // {1, 3} replaces the waiting {1, 2} and counts as its own first sighting, so it takes the
    // second {1, 3} to be accepted.
    QTest::newRow("a different larger set restarts the wait")
        << QList<IdList>{{1}, {1, 2}, {1, 3}, {1, 3}} << QList<IdList>{{1}, {1}, {1}, {1, 3}};
    QTest::newRow("all stands gone is accepted at once")
        << QList<IdList>{{1, 2}, {}} << QList<IdList>{{1, 2}, {}};
    QTest::newRow("from nothing anything is accepted")
        << QList<IdList>{{}, {1, 2, 3}} << QList<IdList>{{}, {1, 2, 3}};
}

void TestDtProtocol::hysteresis() {
    QFETCH(QList<IdList>, results);
    QFETCH(QList<IdList>, accepted);
    DetectionHysteresis h;
    for (int i = 0; i < results.size(); ++i) {
        QCOMPARE(h.accept(results.at(i)), accepted.at(i));
        QCOMPARE(h.last_accepted, accepted.at(i));
    }
}

void TestDtProtocol::hysteresis_logs_deferred_increase() {
    DetectionHysteresis h;
    h.accept({1});
    QString log_line;
    // The ids arrive out of order, yet both the log line and the pending set hold them sorted, so
    // {1, 2} below counts as the same set seen again.
    h.accept({2, 1}, &log_line);
    QCOMPARE(log_line,
             QStringLiteral("Deferring increase old=[1] new=[1, 2] (awaiting confirmation)"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(h.pending_increase.value_or(IdList{}), (IdList{1, 2}));
    log_line.clear();
    h.accept({1, 2}, &log_line);
    QVERIFY(log_line.isEmpty());
    QVERIFY(!h.pending_increase);
}

void TestDtProtocol::log_list_forms() {
    QCOMPARE(format_id_list({}), QStringLiteral("[]"));
    QCOMPARE(format_id_list({1, 10}), QStringLiteral("[1, 10]"));
    QCOMPARE(format_addr_list({"1", "A"}), QStringLiteral("['1', 'A']"));
    QCOMPARE(sorted_unique_ids({3, 1, 3, 2}), (IdList{1, 2, 3}));
}

QTEST_GUILESS_MAIN(TestDtProtocol)
#include "test_dt_protocol.moc"
