/*
 * Exercises the preset library, the catalogue of poles and styles, and the stand names against
 * settings that are created anew for every test. Most tests drive a PresetLibrary or
 * StandNamesStore, then read the result back through prez_settings() or load_presets_json, so they
 * check what was persisted as well as what is in memory. Functions ending in _data fill a table,
 * and the function of the same name without the suffix runs once per row. Heights are compared as
 * lists of fifteen numbers in stand order, which lets one comparison cover wrong values, missing
 * stands and shifted positions.
 */
#include "app/settings.h"
#include "presidentials/presets.h"
#include "presidentials/presidential_poles.h"
#include "presidentials/stand_names.h"
#include "support/temp_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace qv;

using IntList = QList<int>;
// The heights column of the stored preset table holds this type, and QTest handles its columns
// through the meta-type system.
Q_DECLARE_METATYPE(IntList)

namespace {

// Pads the given leading heights with zeros, so fifteen({10, 12}) is 10, 12 and thirteen zeros.
// This is the shape of a saved preset, where a stand without a height is written as 0. A head
// longer than fifteen comes back uncut.
IntList fifteen(std::initializer_list<int> head) {
    IntList out(head);
    while (out.size() < 15) {
        out.append(0);
    }
    return out;
}

// filled(-1) stands for a preset with no heights at all, filled(1) for one where each stand has
// height 1.
IntList filled(int value) {
    IntList out;
    for (int i = 0; i < 15; ++i) {
        out.append(value);
    }
    return out;
}

// Flattens the map in stand order with -1 for a missing key, so a stand without a height stays
// distinct from one at height 0. Keys outside 1 to 15 don't show up in the result; a test that
// cares about them has to look at the map itself.
IntList heights_as_list(const QMap<int, int>& heights) {
    IntList out;
    for (int id = 1; id <= 15; ++id) {
        out.append(heights.value(id, -1));
    }
    return out;
}

// The raw text as persisted. Passing it to load_presets_json shows whether an operation saved by
// itself, independently of the library object that made the change.
QString stored_json() {
    return prez_settings()->value(PRESETS_JSON_KEY).toString();
}

} // namespace

class TestPresidentialPresets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void catalogue_lookups();
    void catalogue_check_data();
    void catalogue_check();
    void default_names_of_stands_data();
    void default_names_of_stands();

    void heights_are_cleaned();
    void created_preset_defaults();
    void make_preset_uses_each_style_once();
    void next_name_fills_gaps();
    void used_style_matches_colour_in_any_case();
    void reorder_presets_data();
    void reorder_presets();
    void delete_rename_and_height_edits_are_saved();

    void serialised_heights_are_fifteen_clamped_values();
    void stored_presets_load_data();
    void stored_presets_load();
    void duplicate_ids_get_a_new_id();
    void round_trip_keeps_quotes_and_non_ascii();
    void made_preset_reloads_with_fifteen_heights();

    void stand_names_load_data();
    void stand_names_load();
    void absent_stand_names_are_written();
    void stand_name_display();
    void stand_name_edits_save_once_after_a_pause();

private:
    // Lives from init() to cleanup(), so every access to prez_settings() in a test body happens
    // while it exists.
    std::unique_ptr<qvtest::TempSettings> settings_;
};

// Qt Test calls this before each test function and again before each data row. Rows that expect
// absent stand names rely on it, since an earlier row may have stored some.
void TestPresidentialPresets::init() {
    settings_ = std::make_unique<qvtest::TempSettings>();
}
// Runs after each row too, also when the row failed, so a failed comparison leaves no settings
// behind for the next one.
void TestPresidentialPresets::cleanup() {
    settings_.reset();
}

void TestPresidentialPresets::catalogue_lookups() {
    QCOMPARE(int(PRESIDENTIAL_POLES.size()), 15);
    // An empty string means the catalogue passed; otherwise the text names the problem. The range
    // is copied because the check takes a QList, which also lets catalogue_check pass altered
    // rows.
    QVERIFY(check_presidential_poles(
                QList<PresidentialPole>(PRESIDENTIAL_POLES.begin(), PRESIDENTIAL_POLES.end()))
                .isEmpty());
    const PresidentialPole* ten = get_presidential_pole_by_stand_id(10);
    QVERIFY(ten);
    QCOMPARE(ten->pole_id(), QStringLiteral("presidential_10"));
    QCOMPARE(ten->mark(), (PresetStyle{QStringLiteral("star_6"), QStringLiteral("#3949AB")}));
    // Stand ids are accepted as numbers and as text; "3" has to find the same row as 3 would.
    QCOMPARE(get_presidential_pole_by_stand_id(QStringLiteral("3"))->pole_name(),
             QStringLiteral("Presidential Pole 03"));
    // A number past the last stand, text that is no number and an unknown pole id all give a null
    // pointer, so callers must test the result before using it.
    QVERIFY(!get_presidential_pole_by_stand_id(16));
    QVERIFY(!get_presidential_pole_by_stand_id(QStringLiteral("x")));
    QCOMPARE(get_presidential_pole_by_id(QStringLiteral("presidential_15"))->stand_id, 15);
    QVERIFY(!get_presidential_pole_by_id(QStringLiteral("presidential_16")));
    QCOMPARE(PRESET_STYLE_POOL.size(), 15);
    QCOMPARE(PRESET_STYLE_POOL.first(),
             (PresetStyle{QStringLiteral("square"), QStringLiteral("#1E88E5")}));
    // The shape is optional because a style may have none. QCOMPARE needs both sides to have the
    // same type, hence the explicit std::optional.
    QCOMPARE(PRESET_STYLE_POOL.at(4).shape, std::optional<QString>(QStringLiteral("diamond")));
    QCOMPARE(MISSING_PRESET_STYLE,
             (PresetStyle{QStringLiteral("circle"), QStringLiteral("#9e9e9e")}));
}

// The mutation number picks the case in catalogue_check that damages the catalogue, so numbers
// here and case labels there must be changed together.
void TestPresidentialPresets::catalogue_check_data() {
    QTest::addColumn<int>("mutation");
    QTest::addColumn<QString>("error");
    QTest::newRow("a row missing") << 0 << "Expected 15 presidential poles, found 14";
    QTest::newRow("stand id twice") << 1 << "Duplicate presidential pole stand_id: 1";
    QTest::newRow("pole id twice") << 2 << "Duplicate presidential pole id: presidential_01";
    // Colours are compared by value, not by spelling: the altered row holds " #1e88e5 " with
    // blanks and in lower case, and the message quotes it trimmed.
    QTest::newRow("colour twice in another case")
        << 3 << "Duplicate presidential pole color: #1e88e5";
    QTest::newRow("unparsable colour") << 4 << "Invalid presidential pole color: #12345Z";
}

void TestPresidentialPresets::catalogue_check() {
    QFETCH(int, mutation);
    QFETCH(QString, error);
    // A private copy with a single row changed or dropped, so exactly one rule is broken and the
    // message can only come from that rule.
    QList<PresidentialPole> rows(PRESIDENTIAL_POLES.begin(), PRESIDENTIAL_POLES.end());
    switch (mutation) {
    case 0:
        rows.removeLast();
        break;
    case 1:
        // Index 1 is the second row; giving it the id of the first creates the duplicate.
        rows[1].stand_id = 1;
        break;
    case 2:
        rows[1].id = "presidential_01";
        break;
    case 3:
        rows[1].color = " #1e88e5 ";
        break;
    case 4:
        rows[2].color = "#12345Z";
        break;
    }
    QCOMPARE(check_presidential_poles(rows), error);
}

// Ids 1 to 26 map to the letters A to Z, so 10 is the tenth letter, J. Other numbers are printed
// in decimal. The column is a QVariant because the function also takes values that aren't
// integers; text such as "x" is treated as 0 and gives "Stand 0".
void TestPresidentialPresets::default_names_of_stands_data() {
    QTest::addColumn<QVariant>("stand_id");
    QTest::addColumn<QString>("name");
    QTest::newRow("1 is Stand A") << QVariant(1) << "Stand A";
    QTest::newRow("10 is Stand J (address A)") << QVariant(10) << "Stand J";
    QTest::newRow("26 is Stand Z") << QVariant(26) << "Stand Z";
    QTest::newRow("27 in decimal") << QVariant(27) << "Stand 27";
    QTest::newRow("0 in decimal") << QVariant(0) << "Stand 0";
    QTest::newRow("negative in decimal") << QVariant(-2) << "Stand -2";
    QTest::newRow("robustness: not an integer counts as 0")
        << QVariant(QStringLiteral("x")) << "Stand 0";
}

void TestPresidentialPresets::default_names_of_stands() {
    QFETCH(QVariant, stand_id);
    QFETCH(QString, name);
    QCOMPARE(stand_id_to_default_name(stand_id), name);
}

void TestPresidentialPresets::heights_are_cleaned() {
    // Values are limited to 0..24 and fractions are cut: 30 becomes 24, -2 becomes 0, 12.9 becomes
    // 12, and the text "7" counts as 7. The key "x" and the values "abc" and null are left out
    // entirely instead of turning into 0, so stands 4 and 6 end up with no height.
    const QVariantMap raw{{"1", 30},  {"3", -2},    {"5", QStringLiteral("7")},
                          {"x", 5},   {"4", "abc"}, {"6", QVariant()},
                          {"8", 12.9}};
    const QMap<int, int> expected{{1, 24}, {3, 0}, {5, 7}, {8, 12}};
    QCOMPARE(normalize_heights(raw), expected);
    // The overload for integer maps applies the same limits: 99 becomes 24 and -1 becomes 0.
    QCOMPARE(normalize_heights(QMap<int, int>{{2, 99}, {4, -1}}),
             (QMap<int, int>{{2, 24}, {4, 0}}));
}

void TestPresidentialPresets::created_preset_defaults() {
    PresetLibrary lib;
    // An empty name falls back to "Preset", and the heights are cleaned on creation.
    const Preset p = lib.create_preset(QString(), QMap<int, int>{{1, 30}});
    // 36 characters is the length of a UUID written with hyphens and without braces.
    QCOMPARE(p.preset_id.size(), 36);
    QCOMPARE(p.name, QStringLiteral("Preset"));
    QVERIFY(p.style.is_empty());
    QCOMPARE(p.heights, (QMap<int, int>{{1, 24}}));
    QVERIFY(lib.create_preset("a", QMap<int, int>{}).preset_id != p.preset_id);
    // An id, style or name that is passed in is kept as given; only omitted ones get defaults.
    const Preset given = lib.create_preset(QStringLiteral("Walk-in"), QVariantMap{{"2", 5}},
                                           PRESET_STYLE_POOL.at(2), QStringLiteral("fixed"));
    QCOMPARE(given.preset_id, QStringLiteral("fixed"));
    QCOMPARE(given.style, PRESET_STYLE_POOL.at(2));
    QVERIFY(lib.presets.isEmpty()); // creating does not add
}

void TestPresidentialPresets::make_preset_uses_each_style_once() {
    PresetLibrary lib;
    for (int i = 0; i < 15; ++i) {
        // make_preset chooses style and name itself, and also adds the preset to the library and
        // saves it, unlike create_preset. In round i it must take pool entry i and the name
        // "Preset i+1", since the earlier ones are in use.
        const Preset* p = lib.make_preset({{1, i}, {2, 20}});
        QVERIFY(p);
        QCOMPARE(p->style, PRESET_STYLE_POOL.at(i));
        QCOMPARE(p->name, QStringLiteral("Preset %1").arg(i + 1));
    }
    // With all fifteen styles taken there is no free style left, so the next make_preset returns
    // null and the list stays at fifteen.
    QVERIFY(!lib.next_unused_preset_style());
    QVERIFY(!lib.make_preset({{1, 3}}));
    QCOMPARE(lib.presets.size(), 15);
    // No save was called here, so the fifteen stored presets prove that make_preset writes on its
    // own.
    QCOMPARE(PresetLibrary::load_presets_json(stored_json()).size(), 15);
}

void TestPresidentialPresets::next_name_fills_gaps() {
    PresetLibrary lib;
    // Appending directly allows a name with blanks around it. It still counts as "Preset 1", so
    // with 1 and 3 taken the lowest free number is 2, and once 2 is taken as well the next is 4.
    lib.presets.append(lib.create_preset(QStringLiteral(" Preset 1 "), QMap<int, int>{}));
    lib.presets.append(lib.create_preset(QStringLiteral("Preset 3"), QMap<int, int>{}));
    QCOMPARE(lib.next_preset_name(), QStringLiteral("Preset 2"));
    lib.presets.append(lib.create_preset(QStringLiteral("Preset 2"), QMap<int, int>{}));
    QCOMPARE(lib.next_preset_name(), QStringLiteral("Preset 4"));
}

void TestPresidentialPresets::used_style_matches_colour_in_any_case() {
    PresetLibrary lib;
    PresetStyle first = PRESET_STYLE_POOL.first();
    // Only the case of the colour differs from the pool entry. If the match were case sensitive,
    // the first style would be handed out a second time.
    first.color = first.color.toLower();
    lib.presets.append(lib.create_preset("a", QMap<int, int>{}, first));
    // value_or turns "no style left" into an empty style, so that outcome shows up as a failed
    // comparison.
    QCOMPARE(lib.next_unused_preset_style().value_or(PresetStyle{}), PRESET_STYLE_POOL.at(1));
}

// The named ids move to the front in the given order, and the others follow in their old relative
// order. For "zz", "b", "yy" only b is known, which gives b, a, c, d.
void TestPresidentialPresets::reorder_presets_data() {
    QTest::addColumn<QStringList>("ordered");
    QTest::addColumn<QStringList>("result");
    QTest::newRow("only the last named moves it to the front")
        << QStringList{"d"} << QStringList{"d", "a", "b", "c"};
    QTest::newRow("full order") << QStringList{"c", "a", "d", "b"}
                                << QStringList{"c", "a", "d", "b"};
    QTest::newRow("unknown ids are skipped")
        << QStringList{"zz", "b", "yy"} << QStringList{"b", "a", "c", "d"};
    QTest::newRow("empty list changes nothing") << QStringList{} << QStringList{"a", "b", "c", "d"};
}

void TestPresidentialPresets::reorder_presets() {
    QFETCH(QStringList, ordered);
    QFETCH(QStringList, result);
    PresetLibrary lib;
    // The id doubles as the name, and the fixed ids make the resulting order readable.
    for (const QString id : {"a", "b", "c", "d"}) {
        lib.presets.append(lib.create_preset(id, QMap<int, int>{}, std::nullopt, id));
    }
    lib.reorder_presets(ordered);
    QStringList ids;
    for (const Preset& p : lib.presets) {
        ids.append(p.preset_id);
    }
    QCOMPARE(ids, result);
    // A non-empty request must also have reached the store without a separate save. For the empty
    // request only the order in memory is checked.
    if (!ordered.isEmpty()) {
        QStringList stored;
        for (const Preset& p : PresetLibrary::load_presets_json(stored_json())) {
            stored.append(p.preset_id);
        }
        QCOMPARE(stored, result);
    }
}

void TestPresidentialPresets::delete_rename_and_height_edits_are_saved() {
    PresetLibrary lib;
    lib.presets.append(lib.create_preset("keep", QMap<int, int>{}, std::nullopt, "k"));
    lib.presets.append(lib.create_preset("gone", QMap<int, int>{}, std::nullopt, "g"));
    // Two presets share the id "g" on purpose: delete_preset removes every match and returns how
    // many went, here 2, and 0 for an unknown id.
    lib.presets.append(lib.create_preset("gone too", QMap<int, int>{}, std::nullopt, "g"));
    QCOMPARE(lib.delete_preset("g"), 2);
    QCOMPARE(lib.delete_preset("missing"), 0);
    QVERIFY(lib.rename_preset("k", QStringLiteral("  Podium  ")));
    QCOMPARE(lib.presets.first().name, QStringLiteral("Podium"));
    // A blank name still returns true because the preset was found, but the old name stays.
    QVERIFY(lib.rename_preset("k", QStringLiteral("   ")));
    QCOMPARE(lib.presets.first().name, QStringLiteral("Podium"));
    // Single edits follow the same limits, 30 becoming 24, yet "abc" becomes 0 here, where
    // normalize_heights would drop the entry. False is returned for an unknown id, not for a poor
    // value.
    QVERIFY(lib.set_preset_height("k", 2, 30));
    QVERIFY(lib.set_preset_height("k", 3, QStringLiteral("abc")));
    QVERIFY(lib.set_preset_height("k", 4, QStringLiteral("7")));
    QVERIFY(!lib.set_preset_height("nope", 1, 3));
    const QList<Preset> stored = PresetLibrary::load_presets_json(stored_json());
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().name, QStringLiteral("Podium"));
    // Stand 1 was never set and reads back as 0, not -1, because saving writes all fifteen
    // positions: 0, 24, 0, 7 and then zeros.
    QCOMPARE(heights_as_list(stored.first().heights), fifteen({0, 24, 0, 7}));
    QCOMPARE(prez_settings()->value(PREZ_SCHEMA_VERSION_KEY).toInt(), 1);
}

void TestPresidentialPresets::serialised_heights_are_fifteen_clamped_values() {
    PresetLibrary lib;
    Preset p = lib.create_preset("p", QMap<int, int>{}, PRESET_STYLE_POOL.first(), "id1");
    // Assigning the field goes around the cleaning in create_preset, so the serialiser has to
    // clean for itself. 30 is written as 24, -2 as 0, and the keys 16 and 0 have no position in
    // the array.
    p.heights = {{1, 30}, {3, -2}, {16, 5}, {0, 4}}; // as a careless caller might leave them
    lib.presets.append(p);
    const QJsonObject doc = lib.serialize_global_presets();
    QCOMPARE(doc.value("version").toInt(), 1);
    const QJsonObject obj = doc.value("presets").toArray().first().toObject();
    QCOMPARE(obj.value("id").toString(), QStringLiteral("id1"));
    QCOMPARE(obj.value("shape").toString(), QStringLiteral("square"));
    QCOMPARE(obj.value("color").toString(), QStringLiteral("#1E88E5"));
    QJsonArray expected;
    for (int v : fifteen({24, 0, 0})) {
        expected.append(v);
    }
    QCOMPARE(obj.value("heights").toArray(), expected);
    lib.presets.first().style = PresetStyle{};
    // A style without a shape is written as an explicit JSON null. isNull() is false for an absent
    // key, which Qt reports as undefined, so the key has to be present.
    QVERIFY(lib.serialize_global_presets()
                .value("presets")
                .toArray()
                .first()
                .toObject()
                .value("shape")
                .isNull());
}

void TestPresidentialPresets::stored_presets_load_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shape"); // "<null>" for none
    QTest::addColumn<QString>("color");
    QTest::addColumn<IntList>("heights"); // -1: no height for that stand

    // For rows with a count of 0 the remaining columns are placeholders, as the test returns
    // before comparing them.
    const IntList none = filled(-1);
    QTest::newRow("nominal")
        << R"({"version":1,"presets":[{"id":"a","name":"Walk-in","shape":"square","color":"#1E88E5","heights":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15]}]})"
        << 1 << "Walk-in"
        << "square"
        << "#1E88E5" << IntList{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    QTest::newRow("robustness: malformed JSON") << R"({"version":1,"presets":[)" << 0 << ""
                                                << ""
                                                << "" << none;
    QTest::newRow("robustness: empty text") << "" << 0 << ""
                                            << ""
                                            << "" << none;
    QTest::newRow("robustness: not an object") << "[1,2]" << 0 << ""
                                               << ""
                                               << "" << none;
    // A version other than the number 1 rejects the whole document, and so does "1" as text in the
    // next row. Only a missing version is let through.
    QTest::newRow("robustness: wrong version")
        << R"({"version":2,"presets":[{"id":"a"}]})" << 0 << ""
        << ""
        << "" << none;
    QTest::newRow("robustness: version as text")
        << R"({"version":"1","presets":[{"id":"a"}]})" << 0 << ""
        << ""
        << "" << none;
    QTest::newRow("robustness: presets not an array")
        << R"({"version":1,"presets":{"id":"a"}})" << 0 << ""
        << ""
        << "" << none;
    // A preset without name, style or id still loads: the name becomes "Preset", the shape is none
    // and the colour is empty.
    QTest::newRow("absent version counts as 1, defaults fill in")
        << R"({"presets":[{"heights":[]}]})" << 1 << "Preset"
        << "<null>"
        << "" << none;
    QTest::newRow("robustness: non-object elements are skipped")
        << R"({"version":1,"presets":[3,"x",null,{"name":"ok"}]})" << 1 << "ok"
        << "<null>"
        << "" << none;
    // In the array form each element keeps its position, so junk has to become 0: "x" and null
    // give 0, "7" gives 7, true gives 1, 12.8 gives 12, and 1e300 is limited to 24 before it could
    // overflow an int. The seven stands past the end of the array get no height.
    QTest::newRow("robustness: heights outside 0..24 are clamped, junk is 0")
        << R"({"version":1,"presets":[{"heights":[30,-5,"7","x",null,12.8,1e300,true]}]})" << 1
        << "Preset"
        << "<null>"
        << "" << IntList{24, 0, 7, 0, 0, 12, 24, 1, -1, -1, -1, -1, -1, -1, -1};
    QTest::newRow("heights beyond fifteen are ignored")
        << R"({"version":1,"presets":[{"heights":[1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,9,9]}]})" << 1
        << "Preset"
        << "<null>"
        << "" << filled(1);
    // In the object form stands are named by key, so junk can be dropped without shifting others:
    // stand 2 with "x" has no height, where the array form would give 0. The keys "16", "0" and
    // "a" name no stand.
    QTest::newRow("heights as an object keep stands 1..15 only")
        << R"({"version":1,"presets":[{"heights":{"1":30,"2":"x","15":3,"16":4,"0":5,"a":6}}]})"
        << 1 << "Preset"
        << "<null>"
        << "" << IntList{24, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 3};
    // An alternative layout with preset_id and a nested style object is accepted too. The three
    // numbers are red, green and blue: 0, 137 and 123 are 00, 89 and 7b in hexadecimal.
    QTest::newRow("style object and colour numbers")
        << R"({"version":1,"presets":[{"preset_id":"p","style":{"shape":"star_5","color":[0,137,123]}}]})"
        << 1 << "Preset"
        << "star_5"
        << "#00897b" << none;
    QTest::newRow("robustness: unusable colour becomes empty")
        << R"({"version":1,"presets":[{"shape":7,"color":{"r":1}}]})" << 1 << "Preset"
        << "<null>"
        << "" << none;
}

void TestPresidentialPresets::stored_presets_load() {
    QFETCH(QString, json);
    QFETCH(int, count);
    QFETCH(QString, name);
    QFETCH(QString, shape);
    QFETCH(QString, color);
    QFETCH(IntList, heights);
    // Written as raw text before loading, so the reader meets input that serialize_global_presets
    // would not produce.
    prez_settings()->setValue(PRESETS_JSON_KEY, json);
    PresetLibrary lib;
    lib.load_global_presets_from_settings();
    QCOMPARE(lib.presets.size(), count);
    if (count == 0) {
        return;
    }
    const Preset& p = lib.presets.first();
    QCOMPARE(p.name, name);
    // The optional shape is turned into text so that "none" can be given in the table.
    QCOMPARE(p.style.shape.value_or(QStringLiteral("<null>")), shape);
    QCOMPARE(p.style.color, color);
    QCOMPARE(heights_as_list(p.heights), heights);
    // Holds also for rows whose JSON has no id, so the loader must make one up.
    QVERIFY(!p.preset_id.isEmpty());
}

// The first preset with an id keeps it and the later one gets a generated id. Both stay in the
// list, and each can then be found, renamed or deleted alone.
void TestPresidentialPresets::duplicate_ids_get_a_new_id() {
    const QList<Preset> presets = PresetLibrary::load_presets_json(
        R"({"version":1,"presets":[{"id":"same","name":"one"},{"id":"same","name":"two"}]})");
    QCOMPARE(presets.size(), 2);
    QCOMPARE(presets.at(0).preset_id, QStringLiteral("same"));
    QCOMPARE(presets.at(1).name, QStringLiteral("two"));
    QVERIFY(presets.at(1).preset_id != QStringLiteral("same"));
    QCOMPARE(presets.at(1).preset_id.size(), 36);
}

void TestPresidentialPresets::round_trip_keeps_quotes_and_non_ascii() {
    // Covers characters that JSON must escape (double quote and backslash), umlauts, Chinese text,
    // and an emoji that takes two UTF-16 units.
    const QString name = QStringLiteral("\"Ansprache\" – Bühne, 'Kürze' \\ 讲台 🎤");
    PresetLibrary lib;
    lib.presets.append(lib.create_preset(name, QMap<int, int>{{1, 5}}, PRESET_STYLE_POOL.at(3)));
    lib.save_global_prez_schema();
    // A second library has nothing in memory, so what it holds can only have come from the
    // settings.
    PresetLibrary reloaded;
    reloaded.load_global_presets_from_settings();
    QCOMPARE(reloaded.presets.size(), 1);
    QCOMPARE(reloaded.presets.first().name, name);
    QCOMPARE(reloaded.presets.first().preset_id, lib.presets.first().preset_id);
    QCOMPARE(reloaded.presets.first().style, PRESET_STYLE_POOL.at(3));
}

void TestPresidentialPresets::made_preset_reloads_with_fifteen_heights() {
    PresetLibrary lib;
    QVERIFY(lib.make_preset({{1, 10}, {2, 12}}));
    PresetLibrary reloaded;
    reloaded.load_global_presets_from_settings();
    // The preset was made with two heights, but after a reload stands 3 to 15 are at 0 instead of
    // having no height. Code that tells the two apart sees a difference after a restart.
    QCOMPARE(heights_as_list(reloaded.presets.first().heights), fifteen({10, 12}));
}

// Stored names are brought to exactly fifteen: shorter lists are filled with the default of each
// position, longer ones lose their tail.
void TestPresidentialPresets::stand_names_load_data() {
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("names");
    QStringList padded{"Left", "Right", "Centre"};
    for (int id = 4; id <= 15; ++id) {
        padded.append(stand_id_to_default_name(id));
    }
    QStringList long_list;
    for (int i = 1; i <= 17; ++i) {
        long_list.append(QStringLiteral("N%1").arg(i));
    }
    QTest::newRow("three entries padded with Stand D..O")
        << QVariant(QStringList{"Left", "Right", "Centre"}) << padded;
    QTest::newRow("longer list cut to fifteen")
        << QVariant(long_list) << QStringList(long_list.mid(0, 15));
    // Nulls are removed before the padding, so later names move up: "Left" was stored second but
    // becomes the name of stand 1.
    QTest::newRow("null entries dropped")
        << QVariant(QVariantList{QVariant(), "Left", QVariant(), "Right", "Centre"}) << padded;
    QTest::newRow("robustness: not a list") << QVariant(42) << default_stand_names();
    QTest::newRow("robustness: absent") << QVariant() << default_stand_names();
}

void TestPresidentialPresets::stand_names_load() {
    QFETCH(QVariant, stored);
    QFETCH(QStringList, names);
    // The invalid QVariant of the "absent" row means the key is not written at all, which is a
    // different case from a stored value of the wrong kind.
    if (stored.isValid()) {
        prez_settings()->setValue(STAND_NAMES_KEY, stored);
    }
    QCOMPARE(load_stand_names(), names);
}

void TestPresidentialPresets::absent_stand_names_are_written() {
    // Loading has a side effect: when no names are stored, the defaults and the schema version are
    // written. The call must therefore come before the settings are read below.
    QCOMPARE(load_stand_names().first(), QStringLiteral("Stand A"));
    auto s = prez_settings();
    QCOMPARE(s->value(STAND_NAMES_KEY).toStringList(), default_stand_names());
    QCOMPARE(s->value(PREZ_SCHEMA_VERSION_KEY).toInt(), 1);
}

// A name is trimmed and then cut to nine characters, so "  Lectern left  " shows as "Lectern l".
// Blank names, and ids past the end of the list such as 20, fall back to the default name, where
// 20 is the letter T.
void TestPresidentialPresets::stand_name_display() {
    QStringList names = default_stand_names();
    names[0] = QStringLiteral("  Lectern left  ");
    names[1] = QStringLiteral("   ");
    names[2] = QStringLiteral("Twelve chars");
    QCOMPARE(stand_display_name(names, 1), QStringLiteral("Lectern l"));
    QCOMPARE(stand_display_name(names, 2), QStringLiteral("Stand B"));
    QCOMPARE(stand_display_name(names, 3), QStringLiteral("Twelve ch"));
    QCOMPARE(stand_display_name(names, 20), QStringLiteral("Stand T"));
}

void TestPresidentialPresets::stand_name_edits_save_once_after_a_pause() {
    // Only one name is stored, so the store has to supply defaults for the other stands; "Stand C"
    // at the end comes from there.
    prez_settings()->setValue(STAND_NAMES_KEY, QStringList{"One"});
    StandNamesStore store;
    QSignalSpy saved(&store, &StandNamesStore::saved);
    // Three edits within one pause, two of them to the same stand, as happens while someone types.
    // They must end in one save that holds the last text of each stand.
    store.set_stand_name(2, QStringLiteral(" Ri"));
    store.set_stand_name(2, QStringLiteral(" Right side stand "));
    store.set_stand_name(1, QString());
    QCOMPARE(saved.count(), 0);
    QVERIFY(store.save_timer()->isActive());
    QCOMPARE(store.save_timer()->interval(), 250);
    // Runs the event loop until the signal arrives. Five seconds is only an upper limit, far above
    // the 250 ms of the timer, so that a slow machine doesn't fail the test.
    QVERIFY(saved.wait(5000));
    // One save: nothing else is scheduled.
    QVERIFY(!store.save_timer()->isActive());
    QCOMPARE(saved.count(), 1);
    const QStringList stored = prez_settings()->value(STAND_NAMES_KEY).toStringList();
    QCOMPARE(stored.size(), 15);
    // An emptied name is stored as empty, not replaced by its default; the fallback is applied
    // only when the name is displayed.
    QCOMPARE(stored.at(0), QString());
    // Edits are trimmed and cut before they are stored: " Right side stand " becomes "Right sid",
    // nine characters.
    QCOMPARE(stored.at(1), QStringLiteral("Right sid"));
    QCOMPARE(stored.at(2), QStringLiteral("Stand C"));
    // An empty name shows the default when loaded again.
    QCOMPARE(stand_display_name(load_stand_names(), 1), QStringLiteral("Stand A"));
}

QTEST_MAIN(TestPresidentialPresets)
#include "test_presidential_presets.moc"
