/*
 * Checks how loosely typed setting values become typed ones, and what reading them does to the
 * store. The tables feed raw values to the two bool converters and to load_persistent_setting,
 * which converts to the type of the default and writes the result back. Cases that use the store
 * create a TempSettings first and then open it through app_settings, often a second time to see
 * what was kept. The log line case has to run before the others, because that line appears once
 * per process.
 */
#include "app/log.h"
#include "app/settings.h"
#include "support/temp_settings.h"

#include <QFile>
#include <QtTest>

using namespace qv;

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // First, so no earlier case has opened the store in this process.
    void settings_line_logged_once();
    void env_flag_data();
    void env_flag();
    void coerce_bool_data();
    void coerce_bool();
    void persisted_read_data();
    void persisted_read();
    void absent_key_writes_default();
    void plain_read_stores_nothing();
    void garbage_store_falls_back_to_defaults();
};

// In the rows with a value, the default is the opposite of the expected result, so a converter
// that merely returned the default would fail.
void TestSettings::env_flag_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");
    QTest::newRow("nominal: 1") << QVariant(QStringLiteral("1")) << false << true;
    QTest::newRow("nominal: On mixed case") << QVariant(QStringLiteral("On")) << false << true;
    QTest::newRow("nominal: TRUE with blank") << QVariant(QStringLiteral("TRUE ")) << false << true;
    QTest::newRow("nominal: yes") << QVariant(QStringLiteral("yes")) << false << true;
    QTest::newRow("off: no") << QVariant(QStringLiteral("no")) << true << false;
    QTest::newRow("off: 0") << QVariant(QStringLiteral("0")) << true << false;
    QTest::newRow("robustness: empty is off, not the default")
        << QVariant(QString("")) << true << false;
    // An invalid QVariant means there is no value at all, and this is the one row where the
    // default comes back.
    QTest::newRow("robustness: null gives the default") << QVariant() << true << true;
    QTest::newRow("robustness: other text is off")
        << QVariant(QStringLiteral("enabled")) << true << false;
}

void TestSettings::env_flag() {
    QFETCH(QVariant, value);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    QCOMPARE(_env_flag(value, def), expected);
}

void TestSettings::coerce_bool_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("def");
    QTest::addColumn<bool>("expected");
    QTest::newRow("bool true") << QVariant(true) << false << true;
    QTest::newRow("bool false with default true") << QVariant(false) << true << false;
    // Numbers are compared with zero, not tested for being positive: 0.0 is false, while 2 and -1
    // are both true.
    QTest::newRow("0.0 is false") << QVariant(0.0) << true << false;
    QTest::newRow("2 is true") << QVariant(2) << false << true;
    QTest::newRow("-1 is true") << QVariant(-1) << false << true;
    QTest::newRow("On is true") << QVariant(QStringLiteral("On")) << false << true;
    QTest::newRow("text true") << QVariant(QStringLiteral("true")) << false << true;
    QTest::newRow("TRUE with blank") << QVariant(QStringLiteral("TRUE ")) << false << true;
    QTest::newRow("no is false") << QVariant(QStringLiteral("no")) << true << false;
    // Null needs a row for each default, to show that the default itself is returned and not a
    // fixed value.
    QTest::newRow("null with default true") << QVariant() << true << true;
    QTest::newRow("null with default false") << QVariant() << false << false;
}

void TestSettings::coerce_bool() {
    QFETCH(QVariant, value);
    QFETCH(bool, def);
    QFETCH(bool, expected);
    QCOMPARE(_coerce_bool(value, def), expected);
}

// The type of def selects the conversion, and expected has that same type in each row.
void TestSettings::persisted_read_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("def");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("bool from text true")
        << QVariant(QStringLiteral("true")) << QVariant(false) << QVariant(true);
    QTest::newRow("bool from TRUE blank")
        << QVariant(QStringLiteral("TRUE ")) << QVariant(false) << QVariant(true);
    // QVariant's own toBool would take "no" for true, since it is neither empty, "0" nor "false".
    // The conversion therefore has to judge the word itself.
    QTest::newRow("bool from no") << QVariant(QStringLiteral("no")) << QVariant(true)
                                  << QVariant(false);
    QTest::newRow("bool from false")
        << QVariant(QStringLiteral("false")) << QVariant(true) << QVariant(false);
    QTest::newRow("int from whole text")
        << QVariant(QStringLiteral("42")) << QVariant(0) << QVariant(42);
    QTest::newRow("int from abc is default")
        << QVariant(QStringLiteral("abc")) << QVariant(100) << QVariant(100);
    // Text must be a whole number from end to end. "3.5" is not cut to 3 but dropped in favour of
    // the default 7.
    QTest::newRow("int from 3.5 text is default")
        << QVariant(QStringLiteral("3.5")) << QVariant(7) << QVariant(7);
    // A stored decimal, unlike decimal text, is converted by cutting toward zero: -3.7 gives -3,
    // where rounding would give -4.
    QTest::newRow("int from stored decimal truncates")
        << QVariant(-3.7) << QVariant(0) << QVariant(-3);
    QTest::newRow("string kept") << QVariant(QStringLiteral("ring"))
                                 << QVariant(QStringLiteral("play_left"))
                                 << QVariant(QStringLiteral("ring"));
    QTest::newRow("string from number")
        << QVariant(12) << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("12"));
}

void TestSettings::persisted_read() {
    QFETCH(QVariant, stored);
    QFETCH(QVariant, def);
    QFETCH(QVariant, expected);
    qvtest::TempSettings temp;
    {
        auto s = app_settings();
        s->setValue(QStringLiteral("k"), stored);
    }
    {
        // Asks for the store anew, after the scope above has let go of the one that wrote the
        // value.
        auto s = app_settings();
        const QVariant got = load_persistent_setting(*s, QStringLiteral("k"), def);
        QCOMPARE(got, expected);
        // QVariant treats equal numbers of different types as equal, so the type needs a check of
        // its own.
        QCOMPARE(got.userType(), expected.userType());
    }
    // Written back typed: a fresh store object reads the converted value.
    auto s = app_settings();
    // Compared as text, because a file-backed store may return a bool or a number as a string.
    QCOMPARE(s->value(QStringLiteral("k")).toString(), expected.toString());
}

void TestSettings::absent_key_writes_default() {
    qvtest::TempSettings temp;
    auto s = app_settings();
    // Reading an absent key also stores its default, which the rest of the case looks for.
    QCOMPARE(load_persistent_setting(*s, QStringLiteral("prompt_left_margin"), 0), QVariant(0));
    // Pending changes reach the disk at the latest here; without this the file might not exist
    // yet.
    s->sync();
    QVERIFY(QFile::exists(temp.app_store_file()));
    auto again = app_settings();
    // Presence is checked first, as toInt of an absent key would give 0 as well.
    QVERIFY(again->contains(QStringLiteral("prompt_left_margin")));
    QCOMPARE(again->value(QStringLiteral("prompt_left_margin")).toInt(), 0);
}

void TestSettings::plain_read_stores_nothing() {
    qvtest::TempSettings temp;
    auto s = app_settings();
    // value() with a default only reads, so unlike load_persistent_setting it leaves the key
    // absent.
    QCOMPARE(_coerce_bool(s->value(QStringLiteral("eyeline/enabled"), true), true), true);
    QVERIFY(!s->contains(QStringLiteral("eyeline/enabled")));
}

void TestSettings::garbage_store_falls_back_to_defaults() {
    qvtest::TempSettings temp;
    // QFile creates a file but not the folders above it.
    QDir().mkpath(QFileInfo(temp.app_store_file()).path());
    QFile f(temp.app_store_file());
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The doubled backslashes put "\0" into the file as two characters. A real NUL would end the
    // text early, because this form of write stops at the first one.
    f.write("\x01\x02garbage\n[General\nprompt_left_margin=@Variant(\\0\\0\\0\\x7f)\n"
            "eyeline/play_marker_scale=abc\nprompt_flip_vertical=@ByteArray(\xff\xfe)\n"
            "=====\n\xc3\x28 broken utf8\n");
    f.close();
    auto s = app_settings();
    const int margin = load_persistent_setting(*s, QStringLiteral("prompt_left_margin"), 0).toInt();
    const int scale =
        load_persistent_setting(*s, QStringLiteral("eyeline/play_marker_scale"), 100).toInt();
    const bool flip =
        load_persistent_setting(*s, QStringLiteral("prompt_flip_vertical"), false).toBool();
    QCOMPARE(margin, 0);
    QCOMPARE(scale, 100);
    QCOMPARE(flip, false);
    s->sync();
    auto again = app_settings();
    // The unreadable "abc" has been replaced by the default, so a later read finds 100.
    QCOMPARE(again->value(QStringLiteral("eyeline/play_marker_scale")).toInt(), 100);
}

void TestSettings::settings_line_logged_once() {
    QStringList lines;
    // Set before the first opening, which is the one that logs, and removed before the list is
    // examined.
    qv::set_log_recorder([&](const QString& m) { lines << m; });
    qvtest::TempSettings temp;
    for (int i = 0; i < 3; ++i) {
        app_settings();
    }
    qv::set_log_recorder(nullptr);
    // Only this line is counted; whatever else is logged meanwhile does not matter.
    const QStringList app_lines = lines.filter(QStringLiteral("[SETTINGS] app org="));
    QCOMPARE(app_lines.size(), 1);
    QVERIFY(app_lines.first().startsWith(
        QStringLiteral("[SETTINGS] app org=MyCompany app=Quorvelith file=")));
    QVERIFY(app_lines.first().endsWith(QStringLiteral("MyCompany/Quorvelith.conf")));
}

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
