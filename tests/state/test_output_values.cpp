/*
 * Follows the list of outputs through the settings store and on to the screens: what is written
 * must come back equal, entries that cannot be used are dropped, odd values are mended, and each
 * output finds a screen by name or by its remembered place. The tests that use the store set up a
 * TempSettings first, write inside a block of their own and read through a second handle. Cleaning
 * the list and choosing a screen depend on their arguments alone and are tested without a store.
 */
#include "app/settings.h"
#include "state/output_values.h"
#include "support/temp_settings.h"

#include <QSettings>
#include <QtTest>

using namespace qv;

// Lets a whole list of outputs be a column of the table in clean_list_data(). The macro has to
// stand outside any namespace and before the type is first used that way.
Q_DECLARE_METATYPE(QList<qv::OutputConfig>)

namespace {

// Fields not named here keep their defaults, and without a geometry the output has no remembered
// place.
OutputConfig config(const QString& name, const QString& screen, const QRect& geometry = QRect()) {
    OutputConfig o;
    o.name = name;
    o.screen_name = screen;
    o.screen_geometry = geometry;
    return o;
}

// Name and screen are joined so that a comparison also tells which of two outputs with the same
// name was kept: "a@S1" is not "a@S2".
QStringList names_of(const QList<OutputConfig>& outputs) {
    QStringList out;
    for (const OutputConfig& o : outputs) {
        out << o.name + QLatin1Char('@') + o.screen_name;
    }
    return out;
}

} // namespace

// The further outputs as the store keeps them and as the screens there are
// now give them a place.
class TestOutputValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void outputs_come_back_as_written();
    void clean_list_data();
    void clean_list();
    void unreadable_entries_are_left_out();
    void zoom_read_data();
    void zoom_read();
    void screen_for_output_data();
    void screen_for_output();
};

void TestOutputValues::outputs_come_back_as_written() {
    // Declared ahead of the store handles, so it is destroyed after them.
    qvtest::TempSettings temp;
    OutputConfig glass =
        config(QStringLiteral("glass"), QStringLiteral("DUMMY1"), QRect(1280, 0, 1920, 1080));
    glass.flips = Flips{true, true};
    glass.eyeline = true;
    glass.play_marker = false;
    glass.zoom = 250;
    // Flips, zoom and the switches stay at their defaults here, so the comparison also shows that
    // a zoom never set comes back as none.
    const OutputConfig confidence =
        config(QStringLiteral("confidence"), QStringLiteral("DUMMY2"), QRect(3200, 0, 1280, 800));
    {
        auto store = app_settings();
        // The third entry is there only to be left over: the shorter list written next must not
        // let "old" reappear on reading.
        outputs_to_settings(*store, {glass, confidence, config(QStringLiteral("old"), "DUMMY3")});
        // A shorter list later leaves nothing of the longer one behind.
        outputs_to_settings(*store, {glass, confidence});
    }
    auto store = app_settings();
    const QList<OutputConfig> back = outputs_from_settings(*store);
    QCOMPARE(back.size(), 2);
    QCOMPARE(back.at(0), glass);
    QCOMPARE(back.at(1), confidence);
}

void TestOutputValues::clean_list_data() {
    QTest::addColumn<QList<OutputConfig>>("given");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("nominal: distinct outputs all kept")
        << QList<OutputConfig>{config("a", "S1"), config("b", "S2")} << QStringList{"a@S1", "b@S2"};
    QTest::newRow("nominal: names and screens trimmed")
        << QList<OutputConfig>{config("  a ", " S1 ")} << QStringList{"a@S1"};
    // Names are judged after trimming, so one made of spaces counts as empty.
    QTest::newRow("robustness: a nameless output is left out")
        << QList<OutputConfig>{config("  ", "S1"), config("b", "S2")} << QStringList{"b@S2"};
    QTest::newRow("robustness: an output without a screen is left out")
        << QList<OutputConfig>{config("a", ""), config("b", "S2")} << QStringList{"b@S2"};
    // The second "a" is dropped although its screen is free, as a name may stand for one output
    // only.
    QTest::newRow("robustness: a repeated name keeps the first")
        << QList<OutputConfig>{config("a", "S1"), config("a", "S2")} << QStringList{"a@S1"};
    // The first output on a screen wins. "b" goes because "a" holds S1, and "c" behind it is not
    // affected.
    QTest::newRow("robustness: a screen never gets two outputs")
        << QList<OutputConfig>{config("a", "S1"), config("b", "S1"), config("c", "S2")}
        << QStringList{"a@S1", "c@S2"};
}

void TestOutputValues::clean_list() {
    QFETCH(QList<OutputConfig>, given);
    QFETCH(QStringList, kept);
    QCOMPARE(names_of(clean_outputs(given)), kept);
}

void TestOutputValues::unreadable_entries_are_left_out() {
    qvtest::TempSettings temp;
    {
        auto store = app_settings();
        // The array is written key by key, since these entries should reach the reader unclean.
        // The keys must be the ones outputs_from_settings() looks for, or the test would check
        // nothing but missing values.
        store->beginWriteArray(QStringLiteral("outputs"), 3);
        store->setArrayIndex(0);
        store->setValue(QStringLiteral("screen"), QStringLiteral("DUMMY1"));
        store->setArrayIndex(1);
        store->setValue(QStringLiteral("name"), QStringLiteral("confidence"));
        store->setValue(QStringLiteral("screen"), QStringLiteral("DUMMY2"));
        // A bad geometry costs the output only its remembered place, not its entry, because the
        // screen can still be found by name.
        store->setValue(QStringLiteral("screen_geometry"), QStringLiteral("wide"));
        // The switch is stored as text, the form in which a settings file hands back its values,
        // and must still read as true.
        store->setValue(QStringLiteral("flip_horizontal"), QStringLiteral("true"));
        store->setArrayIndex(2);
        store->setValue(QStringLiteral("name"), QStringLiteral("second"));
        store->setValue(QStringLiteral("screen"), QStringLiteral("DUMMY2"));
        store->endArray();
    }
    auto store = app_settings();
    const QList<OutputConfig> back = outputs_from_settings(*store);
    // The nameless entry and the second on the same screen are not kept;
    // the unreadable geometry is none.
    QCOMPARE(names_of(back), QStringList{QStringLiteral("confidence@DUMMY2")});
    QVERIFY(back.at(0).screen_geometry.isEmpty());
    QVERIFY(back.at(0).flips.horizontal);
    QVERIFY(!back.at(0).flips.vertical);
}

void TestOutputValues::zoom_read_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");
    // -1: none (the output fits its screen).
    QTest::newRow("nominal: none stored fits") << QVariant() << -1;
    QTest::newRow("nominal: a zoom") << QVariant(180) << 180;
    QTest::newRow("robustness: not a number fits") << QVariant(QStringLiteral("large")) << -1;
    // Zero and below count as no zoom at all, while a positive value outside the limits is moved
    // to the nearer one: 0 gives none, but 3 gives ZOOM_MIN.
    QTest::newRow("robustness: zero fits") << QVariant(0) << -1;
    QTest::newRow("robustness: below zero fits") << QVariant(-40) << -1;
    QTest::newRow("robustness: too small is the smallest") << QVariant(3) << OutputConfig::ZOOM_MIN;
    QTest::newRow("robustness: too large is the largest")
        << QVariant(90000) << OutputConfig::ZOOM_MAX;
}

void TestOutputValues::zoom_read() {
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    qvtest::TempSettings temp;
    {
        auto store = app_settings();
        store->beginWriteArray(QStringLiteral("outputs"), 1);
        store->setArrayIndex(0);
        store->setValue(QStringLiteral("name"), QStringLiteral("confidence"));
        store->setValue(QStringLiteral("screen"), QStringLiteral("DUMMY2"));
        // For the row with nothing stored the key is left out altogether, so the reader meets a
        // missing entry and not an empty one.
        if (stored.isValid()) {
            store->setValue(QStringLiteral("zoom"), stored);
        }
        store->endArray();
    }
    auto store = app_settings();
    const QList<OutputConfig> back = outputs_from_settings(*store);
    QCOMPARE(back.size(), 1);
    // -1 can stand for none without confusion, because a stored value below zero is never read as
    // a zoom.
    QCOMPARE(back.at(0).zoom.value_or(-1), expected);
}

void TestOutputValues::screen_for_output_data() {
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QRect>("remembered");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<int>("expected");
    // The screens there are: DUMMY0 laptop, DUMMY1 external, HDMI-2 right of it.
    QTest::newRow("nominal: by name")
        << "DUMMY1" << QRect(1280, 0, 1920, 1080) << QStringList{} << 1;
    // The name decides before the place does: the remembered rectangle fits no screen, and the
    // output is found all the same.
    QTest::newRow("nominal: by name wherever the screen now is")
        << "HDMI-2" << QRect(0, 0, 10, 10) << QStringList{} << 2;
    // No screen is called DUMMY2, but the third has exactly this rectangle, so the result is index
    // 2.
    QTest::newRow("nominal: renamed screen found at its remembered place")
        << "DUMMY2" << QRect(3200, 0, 1280, 800) << QStringList{} << 2;
    // The same match as in the row above is turned down when the screen's name is among those
    // taken, which keeps two outputs off one screen.
    QTest::newRow("robustness: the screen at that place already has an output")
        << "DUMMY2" << QRect(3200, 0, 1280, 800) << QStringList{"HDMI-2"} << -1;
    QTest::newRow("robustness: unplugged, nothing at its place")
        << "DUMMY2" << QRect(5000, 0, 1280, 800) << QStringList{} << -1;
    QTest::newRow("robustness: unplugged, no remembered place")
        << "DUMMY2" << QRect() << QStringList{} << -1;
}

void TestOutputValues::screen_for_output() {
    QFETCH(QString, screen);
    QFETCH(QRect, remembered);
    QFETCH(QStringList, taken);
    QFETCH(int, expected);
    // Names and geometries run in parallel: the index returned counts in both lists, so they must
    // keep the same order and length.
    const QStringList names{"DUMMY0", "DUMMY1", "HDMI-2"};
    const QList<QRect> geometries{QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080),
                                  QRect(3200, 0, 1280, 800)};
    QCOMPARE(screen_index_for(config("out", screen, remembered), names, geometries, taken), expected);
}

QTEST_GUILESS_MAIN(TestOutputValues)
#include "test_output_values.moc"
