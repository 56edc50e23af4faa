/*
 * Checks that margins, flips, the eyeline and the scroll sensitivity survive the settings store,
 * and what each becomes when its entry is missing or cannot be read. Every test sets up a
 * TempSettings before it opens a store. The eyeline is read into an object that already exists,
 * while the others are returned as new values, so it alone has earlier values to keep, and the
 * last test covers that.
 */
#include "app/settings.h"
#include "state/prompt_values.h"
#include "support/temp_settings.h"

#include <QSettings>
#include <QtTest>

using namespace qv;

// Each stored value of the prompt reads and writes its own keys: what one
// part writes (the settings dialog, the close), another reads back at start.
class TestPromptValues : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void values_come_back_as_written();
    void stored_entries_read_data();
    void stored_entries_read();
    void eyeline_read_keeps_what_is_not_stored();
};

void TestPromptValues::values_come_back_as_written() {
    qvtest::TempSettings temp;
    // All four values differ from what an empty store gives (on, 255, "play_left", 100), so an
    // entry that was not written or not read would show.
    Eyeline e;
    e.focus = false;
    e.shape = QStringLiteral("line");
    e.marker_scale = 150;
    // Stored as 255 - 200 = 55, the number checked at the end of the test.
    e.alpha = 200;
    {
        auto store = app_settings();
        Margins{12, 30}.to_settings(*store);
        Flips{true, false}.to_settings(*store);
        e.write_settings(*store);
        scroll_sensitivity_to_settings(*store, 8);
    }
    auto store = app_settings();
    QCOMPARE(Margins::from_settings(*store), (Margins{12, 30}));
    QCOMPARE(Flips::from_settings(*store), (Flips{true, false}));
    QCOMPARE(scroll_sensitivity_from_settings(*store), 8);
    Eyeline back;
    back.read_settings(*store);
    QCOMPARE(back, e);
    // The store holds the transparency, not the alpha.
    QCOMPARE(store->value(QStringLiteral("eyeline/transparency")).toInt(), 55);
}

void TestPromptValues::stored_entries_read_data() {
    // An empty key means that nothing is stored, so the row shows the default.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("nominal: absent margins are none")
        << QString() << QVariant() << "left" << QVariant(0);
    QTest::newRow("nominal: absent eyeline is on, opaque, play marker at 100 %")
        << QString() << QVariant() << "eyeline" << QVariant(QStringLiteral("1/255/play_left/100"));
    QTest::newRow("nominal: absent sensitivity is 5")
        << QString() << QVariant() << "sensitivity" << QVariant(5);
    QTest::newRow("robustness: unreadable margin falls back to none")
        << "prompt_left_margin" << QVariant(QStringLiteral("wide")) << "left" << QVariant(0);
    QTest::newRow("robustness: flips stored as text")
        << "prompt_flip_vertical" << QVariant(QStringLiteral("true")) << "vertical"
        << QVariant(true);
    QTest::newRow("robustness: eyeline switch stored as text")
        << "eyeline/enabled" << QVariant(QStringLiteral("no")) << "eyeline"
        << QVariant(QStringLiteral("0/255/play_left/100"));
    // The text is not a whole number and is not rounded to one: transparency counts as 0, which
    // leaves alpha at 255.
    QTest::newRow("robustness: fractional transparency is none")
        << "eyeline/transparency" << QVariant(QStringLiteral("3.5")) << "eyeline"
        << QVariant(QStringLiteral("1/255/play_left/100"));
    // 255 - 300 would be negative, so alpha stops at 0.
    QTest::newRow("edge: transparency past the end is fully transparent")
        << "eyeline/transparency" << QVariant(300) << "eyeline"
        << QVariant(QStringLiteral("1/0/play_left/100"));
}

void TestPromptValues::stored_entries_read() {
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, field);
    QFETCH(QVariant, expected);

    qvtest::TempSettings temp;
    auto store = app_settings();
    if (!key.isEmpty()) {
        store->setValue(key, stored);
    }
    QVariant got;
    if (field == QLatin1String("left")) {
        got = Margins::from_settings(*store).left;
    } else if (field == QLatin1String("vertical")) {
        got = Flips::from_settings(*store).vertical;
    } else if (field == QLatin1String("sensitivity")) {
        got = scroll_sensitivity_from_settings(*store);
    } else {
        // The four parts are joined so that a row about one entry also shows that the others kept
        // their defaults.
        Eyeline e;
        e.read_settings(*store);
        got = QStringLiteral("%1/%2/%3/%4")
                  .arg(int(e.focus))
                  .arg(e.alpha)
                  .arg(e.shape)
                  .arg(e.marker_scale);
    }
    // Compared as text, so the expected value need not have the exact number type of the field.
    QCOMPARE(got.toString(), expected.toString());
}

void TestPromptValues::eyeline_read_keeps_what_is_not_stored() {
    qvtest::TempSettings temp;
    Eyeline e;
    e.center_x_percent = 20;
    e.y_slider_value = 70;
    e.rect = QRect(1, 2, 3, 4);
    e.color = QStringLiteral("#FF0000");
    auto store = app_settings();
    // The store is empty at this point, so a read that reset the object first would lose the place
    // and color set above.
    e.read_settings(*store);
    QCOMPARE(e.center_x_percent, 20.0);
    QCOMPARE(e.y_slider_value, 70.0);
    QCOMPARE(e.rect, QRect(1, 2, 3, 4));
    QCOMPARE(e.color, QStringLiteral("#FF0000"));
}

QTEST_GUILESS_MAIN(TestPromptValues)
#include "test_prompt_values.moc"
