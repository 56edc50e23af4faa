/*
 * Tests the decisions taken while the program starts: command line flags, the oldest OS accepted,
 * the title, the interface scale, the tooltip style and the Qt platform plugin. The rules are
 * called as functions whose inputs, such as an OS version or an environment, are passed in, so the
 * Mac and Wayland rows do not depend on the machine running them. Most cases take their rows from
 * a matching _data method. The demo flag case also works through a global, which it resets before
 * each call.
 */
#include "app/app_info.h"
#include "app/os_check.h"
#include "app/platform_choice.h"

#include <QtTest>

#include <stdexcept>

using namespace qv;

class TestStartupRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void demo_flag_data();
    void demo_flag();
    void os_year_data();
    void os_year();
    void refusal_message();
    void title_prefix_data();
    void title_prefix();
    void ui_scale_data();
    void ui_scale();
    void tooltip_style();
    void version_off_mac_is_default();
    void wayland_platform_data();
    void wayland_platform();
};

void TestStartupRules::demo_flag_data() {
    QTest::addColumn<QStringList>("argv");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<bool>("demo");
    QTest::newRow("absent") << QStringList{"prog", "-x"} << QStringList{"prog", "-x"} << false;
    QTest::newRow("once") << QStringList{"prog", "--demo"} << QStringList{"prog"} << true;
    // Each occurrence has to go, not just the first, and the arguments between them keep their
    // order.
    QTest::newRow("twice, both removed")
        << QStringList{"prog", "--demo", "a", "--demo"} << QStringList{"prog", "a"} << true;
    // Only the exact text counts as the flag; a longer argument that starts the same way stays in
    // the list.
    QTest::newRow("similar flag kept")
        << QStringList{"prog", "--demo=1"} << QStringList{"prog", "--demo=1"} << false;
}

void TestStartupRules::demo_flag() {
    QFETCH(QStringList, argv);
    QFETCH(QStringList, left);
    QFETCH(bool, demo);
    // The global outlives a row. Without this reset, the last row would still see the true left by
    // the row before it and fail.
    DEMO_TYPEWRITER_ENABLED = false;
    std::vector<std::string> args;
    for (const QString& a : argv) {
        args.push_back(a.toStdString());
    }
    // Edits the vector in place, so args afterwards holds what is left for other readers of the
    // command line.
    apply_demo_cli_flags(args);
    QStringList got;
    for (const auto& a : args) {
        got << QString::fromStdString(a);
    }
    QCOMPARE(got, left);
    QCOMPARE(DEMO_TYPEWRITER_ENABLED, demo);
}

void TestStartupRules::os_year_data() {
    QTest::addColumn<bool>("is_mac");
    QTest::addColumn<bool>("allow_old");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("year"); // 0 = absent
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    QTest::newRow("Linux: no year") << false << false << "11.0" << 0 << "macOS" << false;
    // Only the major number picks the year, 11 giving 2020. With the next row this fixes the
    // limit: 2020 is refused and 2021 accepted.
    QTest::newRow("Big Sur 11.7 refused")
        << true << false << "11.7.10" << 2020 << "Big Sur" << true;
    QTest::newRow("Monterey accepted") << true << false << "12.0" << 2021 << "Monterey" << false;
    // The blanks around the version are ignored, and 15 gives 2024.
    QTest::newRow("Sequoia") << true << false << " 15.1 " << 2024 << "Sequoia" << false;
    // A version missing from the table has no year, and without a year nothing is refused. This
    // holds on both sides of the table, for 10.15 as for 26.
    QTest::newRow("10.15 not in table") << true << false << "10.15.7" << 0 << "macOS" << false;
    QTest::newRow("26 not in table") << true << false << "26.0" << 0 << "macOS" << false;
    QTest::newRow("unparsable") << true << false << "abc" << 0 << "macOS" << false;
    // The override drops the year along with the name. Otherwise 11.0 would count as 2020 and be
    // refused, like the 11.7.10 above.
    QTest::newRow("allowed old OS") << true << true << "11.0" << 0 << "macOS" << false;
}

void TestStartupRules::os_year() {
    QFETCH(bool, is_mac);
    QFETCH(bool, allow_old);
    QFETCH(QString, version);
    QFETCH(int, year);
    QFETCH(QString, name);
    QFETCH(bool, refused);
    const OsInfo info = mac_os_info(is_mac, allow_old, version);
    QCOMPARE(info.year.value_or(0), year);
    QCOMPARE(info.name, name);
    // An empty message is how the function says that the system is accepted.
    QCOMPARE(!min_os_refusal_message(info, MIN_SUPPORTED_OS_YEAR).isEmpty(), refused);
}

void TestStartupRules::refusal_message() {
    const OsInfo info = mac_os_info(true, false, QStringLiteral("11.6"));
    // The required name is looked up from the year, 2021 giving Monterey, while the running
    // system's name, year and version come from info.
    QCOMPARE(min_os_refusal_message(info, 2021),
             QStringLiteral("Quorvelith requires macOS Monterey (OS year 2021) or newer.\n\n"
                            "This Mac is running macOS Big Sur (OS year 2020), version 11.6.\n\n"
                            "Please update the OS or use a different Mac."));
    // A minimum year outside the table names plain "macOS".
    QVERIFY(min_os_refusal_message(info, 2030)
                .startsWith(
                    QStringLiteral("Quorvelith requires macOS macOS (OS year 2030) or newer.")));
    // No version text: no ", version" part.
    OsInfo bare = info;
    bare.version.clear();
    QVERIFY(min_os_refusal_message(bare, 2021)
                .contains(QStringLiteral("running macOS Big Sur (OS year 2020).\n")));
}

void TestStartupRules::title_prefix_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("current") << CURRENT_VERSION << QStringLiteral("Quorvelith v") + CURRENT_VERSION;
    QTest::newRow("blanks trimmed") << " 2.0 "
                                    << "Quorvelith v2.0";
    // With nothing left after trimming, the " v" goes as well, so the title does not end in a bare
    // letter.
    QTest::newRow("empty") << "  "
                           << "Quorvelith";
}

void TestStartupRules::title_prefix() {
    QFETCH(QString, version);
    QFETCH(QString, prefix);
    QCOMPARE(app_title_prefix(version), prefix);
}

void TestStartupRules::ui_scale_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("unset");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("throws");
    QTest::newRow("unset is 1.5") << QByteArray() << true << 1.5 << false;
    QTest::newRow("1") << QByteArray("1") << false << 1.0 << false;
    QTest::newRow("2.25") << QByteArray("2.25") << false << 2.25 << false;
    QTest::newRow("abc") << QByteArray("abc") << false << 0.0 << true;
    QTest::newRow("empty") << QByteArray("") << false << 0.0 << true;
}

void TestStartupRules::ui_scale() {
    QFETCH(QByteArray, value);
    QFETCH(bool, unset);
    QFETCH(double, scale);
    QFETCH(bool, throws);
    // constData never returns null, not even for an empty array. Null therefore means unset and
    // gives 1.5, while an empty text reaches the parser as a value and throws.
    const char* raw = unset ? nullptr : value.constData();
    if (throws) {
        QVERIFY_EXCEPTION_THROWN(parse_ui_scale(raw), std::invalid_argument);
    } else {
        QCOMPARE(parse_ui_scale(raw), scale);
    }
}

void TestStartupRules::tooltip_style() {
    // 16.2 is nine tenths of 18.0. The same share of 4.0 would be 3.6, which the lower limit
    // raises to 6.0.
    const QString sheet = tooltip_style_sheet(18.0, QStringLiteral("DejaVu Sans"));
    QVERIFY(sheet.contains(QStringLiteral("font-size: 16.2pt")));
    QVERIFY(sheet.contains(QStringLiteral("background-color: black")));
    QVERIFY(sheet.contains(QStringLiteral("border: 1px solid white")));
    QVERIFY(sheet.contains(QStringLiteral("\"DejaVu Sans\"")));
    // Never below 6 pt.
    QVERIFY(
        tooltip_style_sheet(4.0, QStringLiteral("x")).contains(QStringLiteral("font-size: 6.0pt")));
}

void TestStartupRules::version_off_mac_is_default() {
    // Off the Mac, the given text is expected back unchanged.
    QCOMPARE(detect_app_version(QStringLiteral("fallback")), QStringLiteral("fallback"));
}

void TestStartupRules::wayland_platform_data() {
    // Each row: the environment as NAME=value pairs, the platform asked for
    // ("" leaves Qt's choice), and whether a reason is logged.
    QTest::addColumn<QStringList>("env");
    QTest::addColumn<QByteArray>("platform");
    QTest::addColumn<bool>("logged");
    QTest::newRow("nominal: X11 session untouched")
        << QStringList{"DISPLAY=:0", "XDG_SESSION_TYPE=x11"} << QByteArray() << false;
    // A Wayland session that also has an X display is sent to xcb, Qt's X11 plugin.
    QTest::newRow("nominal: Wayland with XWayland")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1"} << QByteArray("xcb") << true;
    // The session type alone is enough to detect Wayland, and its case is ignored.
    QTest::newRow("nominal: session type only")
        << QStringList{"XDG_SESSION_TYPE=Wayland", "DISPLAY=:1"} << QByteArray("xcb") << true;
    // A platform set by the user is left in force, but the log still gets a line about it.
    QTest::newRow("user choice wins")
        << QStringList{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:1", "QT_QPA_PLATFORM=wayland"}
        << QByteArray() << true;
    // xcb cannot start without an X display, so Qt's choice stays and only the line is logged.
    QTest::newRow("robustness: no X display to fall back to")
        << QStringList{"WAYLAND_DISPLAY=wayland-0"} << QByteArray() << true;
    // A variable that is set but empty counts as not set, so this is no Wayland session.
    QTest::newRow("robustness: empty values")
        << QStringList{"WAYLAND_DISPLAY=", "XDG_SESSION_TYPE=", "DISPLAY=:0"} << QByteArray()
        << false;
    QTest::newRow("nothing set") << QStringList{} << QByteArray() << false;
}

void TestStartupRules::wayland_platform() {
    QFETCH(QStringList, env);
    QFETCH(QByteArray, platform);
    QFETCH(bool, logged);
    // Starts out empty, so the session that runs the tests has no influence on the rows.
    QProcessEnvironment e;
    for (const QString& pair : env) {
        // Splits at the first "=": "DISPLAY=:1" gives "DISPLAY" and ":1", and "DISPLAY=" would
        // give an empty value.
        const int eq = pair.indexOf(QLatin1Char('='));
        e.insert(pair.left(eq), pair.mid(eq + 1));
    }
    const PlatformChoice choice = choose_qpa_platform(e);
    QCOMPARE(choice.platform, platform);
    QCOMPARE(!choice.log_line.isEmpty(), logged);
}

QTEST_GUILESS_MAIN(TestStartupRules)
#include "test_startup_rules.moc"
