// When the reading line fires a cue: once, scrolling forward over it; never
// on a jump or scrolling back.
#include "cues/cue_firing.h"

#include <QtTest>

using namespace qv;

namespace {
// One step of the reading line: where it is now and whether it got there by
// scrolling.
struct Step {
    int pos;
    bool continuous;
};
} // namespace
Q_DECLARE_METATYPE(QList<Step>)

class TestCueFiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firing_rules_data();
    void firing_rules();
    void reset_arms_again();
};

void TestCueFiring::firing_rules_data() {
    QTest::addColumn<QList<int>>("cues");
    QTest::addColumn<QList<Step>>("steps");
    // The cue indices fired at each step, joined as "0,1|" per step.
    QTest::addColumn<QString>("fired");
    const QList<int> cues{100, 200, 300};
    QTest::newRow("nominal: forward over each cue once")
        << cues
        << QList<Step>{{50, true}, {99, true}, {100, true}, {150, true}, {250, true}, {400, true}}
        << "||0||1|2";
    QTest::newRow("nominal: two cues on one line both fire")
        << QList<int>{120, 130} << QList<Step>{{50, true}, {140, true}} << "|0,1";
    QTest::newRow("nominal: a fast step over several fires them all")
        << cues << QList<Step>{{0, true}, {350, true}} << "|0,1,2";
    QTest::newRow("jump: past cues fires nothing")
        << cues << QList<Step>{{50, true}, {250, false}, {260, true}} << "||";
    QTest::newRow("jump: then forward fires the next only")
        << cues << QList<Step>{{50, true}, {250, false}, {310, true}} << "||2";
    QTest::newRow("backward: fires nothing")
        << cues << QList<Step>{{400, true}, {250, true}, {150, true}, {50, true}} << "|||";
    QTest::newRow("backward then forward again: no second firing")
        << cues << QList<Step>{{50, true}, {150, true}, {80, true}, {160, true}, {210, true}}
        << "|0|||1";
    QTest::newRow("jump back re-arms the cues after it")
        << cues << QList<Step>{{50, true}, {150, true}, {0, false}, {120, true}} << "|0||0";
    QTest::newRow("robustness: the first step only arms")
        << cues << QList<Step>{{150, true}, {160, true}} << "|";
    QTest::newRow("robustness: standing still fires nothing twice")
        << cues << QList<Step>{{90, true}, {100, true}, {100, true}, {100, true}} << "|0||";
    QTest::newRow("robustness: no cues")
        << QList<int>{} << QList<Step>{{0, true}, {500, true}} << "|";
}

void TestCueFiring::firing_rules() {
    QFETCH(QList<int>, cues);
    QFETCH(QList<Step>, steps);
    QFETCH(QString, fired);
    CueFiring firing;
    QStringList got;
    for (const Step& s : steps) {
        QStringList indices;
        for (const int i : firing.advance(cues, s.pos, s.continuous)) {
            indices << QString::number(i);
        }
        got << indices.join(QLatin1Char(','));
    }
    QCOMPARE(got.join(QLatin1Char('|')), fired);
}

void TestCueFiring::reset_arms_again() {
    CueFiring firing;
    firing.advance({100}, 50, true);
    QCOMPARE(firing.advance({100}, 150, true), QList<int>{0});
    firing.reset();
    QVERIFY(!firing.reached());
    // A new script: the first step arms, from wherever it is.
    QVERIFY(firing.advance({100}, 50, true).isEmpty());
    QCOMPARE(firing.advance({100}, 150, true), QList<int>{0});
}

QTEST_GUILESS_MAIN(TestCueFiring)
#include "test_cue_firing.moc"
