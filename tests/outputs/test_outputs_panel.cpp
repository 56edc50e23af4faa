/*
 * Works the outputs panel through its own widgets and reads back what the store then holds. Each
 * test fills a store, builds a panel on it, picks or adds an output, changes the fields and calls
 * save_edited, which returns whether the output was accepted. A refused save has to show its
 * reason in the panel and leave the store alone. The screens named here need not exist on the
 * machine, so a helper adds them to the panel's list where needed.
 */
#include "outputs/output_store.h"
#include "outputs/outputs_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

using namespace qv;

namespace {

// The geometry is the same for whatever screen is named; the test of the unplugged screen expects
// to find it unchanged after saving.
OutputConfig config(const QString& name, const QString& screen) {
    OutputConfig o;
    o.name = name;
    o.screen_name = screen;
    o.screen_geometry = QRect(3200, 0, 1280, 800);
    return o;
}

// Picks a screen in the panel's list, offering it first when it is not
// there (the test's screens are not the machine's).
void choose_screen(OutputsPanel& panel, const QString& name) {
    for (int i = 0; i < panel.screen_box->count(); ++i) {
        // An entry's data is a list with the screen's name first. Data of another kind gives an
        // empty list and so an empty name, and the search goes on.
        if (panel.screen_box->itemData(i).toList().value(0).toString() == name) {
            panel.screen_box->setCurrentIndex(i);
            return;
        }
    }
    // The added entry has the same form as those searched above, the name and then the geometry,
    // so the panel can read it like its own.
    panel.screen_box->addItem(name, QVariantList{name, QRect(0, 0, 1920, 1080)});
    panel.screen_box->setCurrentIndex(panel.screen_box->count() - 1);
}

} // namespace

// The settings dialog's Outputs group: what Save Output keeps and what it
// refuses, and an output whose screen is unplugged still naming it.
class TestOutputsPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void save_data();
    void save();
    void editing_an_output_replaces_it();
    void unplugged_screen_stays_the_outputs();
};

void TestOutputsPanel::save_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("problem"); // empty: saved
    QTest::newRow("nominal: a new output on a free screen") << "glass"
                                                            << "HDMI-1"
                                                            << "";
    // The name is two spaces, so a blank name has to be refused just like an empty one.
    QTest::newRow("robustness: without a name") << "  "
                                                << "HDMI-1"
                                                << "needs a name";
    QTest::newRow("robustness: without a screen") << "glass"
                                                  << ""
                                                  << "needs a screen";
    QTest::newRow("robustness: the name of another output") << "confidence"
                                                            << "HDMI-1"
                                                            << "Another output has this name";
    // The message names the output that holds the screen, which is the one the test stores
    // beforehand.
    QTest::newRow("robustness: a screen another output has")
        << "glass"
        << "DUMMY2"
        << "Output confidence already shows on DUMMY2";
}

void TestOutputsPanel::save() {
    QFETCH(QString, name);
    QFETCH(QString, screen);
    QFETCH(QString, problem);
    OutputStore store(false);
    store.set_outputs({config(QStringLiteral("confidence"), QStringLiteral("DUMMY2"))});
    OutputsPanel panel(&store, nullptr);
    // Starts a new output, so saving adds to the stored one instead of replacing it.
    panel.add_button->click();
    panel.name_edit->setText(name);
    if (screen.isEmpty()) {
        // With no entries left, the box has no current screen to save.
        panel.screen_box->clear();
    } else {
        choose_screen(panel, screen);
    }
    panel.flip_horizontal->setChecked(true);
    // Set up after the store was filled, so it counts the signals of the save alone.
    QSignalSpy changed(&store, &OutputStore::changed);
    const bool saved = panel.save_edited();
    QCOMPARE(saved, problem.isEmpty());
    if (saved) {
        QCOMPARE(changed.count(), 1);
        const OutputConfig* kept = store.find(name);
        QVERIFY(kept);
        QCOMPARE(kept->screen_name, screen);
        QVERIFY(kept->flips.horizontal);
        // The stored output and the new one: the panel's list has to follow the store.
        QCOMPARE(panel.list->count(), 2);
    } else {
        // Part of the message is enough, so the panel may word the rest freely.
        QVERIFY2(panel.problem_label->text().contains(problem),
                 qPrintable(panel.problem_label->text()));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(store.outputs().size(), 1);
    }
}

void TestOutputsPanel::editing_an_output_replaces_it() {
    OutputStore store(false);
    store.set_outputs({config(QStringLiteral("confidence"), QStringLiteral("DUMMY2")),
                       config(QStringLiteral("glass"), QStringLiteral("DUMMY1"))});
    OutputsPanel panel(&store, nullptr);
    // Choosing a row loads that output into the fields and makes it the one that Save replaces.
    panel.list->setCurrentRow(0);
    QCOMPARE(panel.name_edit->text(), QStringLiteral("confidence"));
    // Renamed and flipped, on its own screen: one output still, not two.
    panel.name_edit->setText(QStringLiteral("talent"));
    panel.flip_vertical->setChecked(true);
    QVERIFY(panel.save_edited());
    QCOMPARE(store.outputs().size(), 2);
    // The old name must be gone: had the save gone by the new name alone, both would now be
    // stored.
    QVERIFY(!store.find(QStringLiteral("confidence")));
    QVERIFY(store.find(QStringLiteral("talent"))->flips.vertical);
    QCOMPARE(store.find(QStringLiteral("talent"))->screen_name, QStringLiteral("DUMMY2"));
    QVERIFY(!store.find(QStringLiteral("talent"))->zoom);

    // A zoom of its own, shown again when chosen; set back to the lowest
    // value, the output fits its screen again.
    panel.zoom_box->setValue(180);
    QVERIFY(panel.save_edited());
    // An output without a zoom gives -1 here, so the check fails plainly instead of reading an
    // empty value.
    QCOMPARE(store.find(QStringLiteral("talent"))->zoom.value_or(-1), 180);
    // Going to glass, which has no zoom, and back again shows that the box is loaded from the
    // chosen output and does not merely keep what was typed.
    panel.list->setCurrentRow(1);
    QCOMPARE(panel.zoom_box->value(), panel.zoom_box->minimum());
    panel.list->setCurrentRow(0);
    QCOMPARE(panel.zoom_box->value(), 180);
    panel.zoom_box->setValue(panel.zoom_box->minimum());
    // A spin box shows its special text in place of the number at its minimum, which here stands
    // for no zoom of its own.
    QCOMPARE(panel.zoom_box->text(), panel.zoom_box->specialValueText());
    QVERIFY(panel.save_edited());
    QVERIFY(!store.find(QStringLiteral("talent"))->zoom);

    // Row 0 is still chosen, so talent is the output removed and glass stays.
    panel.remove_button->click();
    QCOMPARE(store.outputs().size(), 1);
    QVERIFY(store.find(QStringLiteral("glass")));
}

void TestOutputsPanel::unplugged_screen_stays_the_outputs() {
    OutputStore store(false);
    store.set_outputs({config(QStringLiteral("confidence"), QStringLiteral("DUMMY2"))});
    OutputsPanel panel(&store, nullptr);
    panel.list->setCurrentRow(0);
    // DUMMY2 is not connected here: it is offered as the output's screen.
    QCOMPARE(panel.screen_box->currentData().toList().value(0).toString(),
             QStringLiteral("DUMMY2"));
    QVERIFY(panel.screen_box->currentText().contains(QStringLiteral("not connected")));
    // Nothing was changed, yet saving has to succeed although the screen is absent.
    QVERIFY(panel.save_edited());
    // With no connected screen to ask, the geometry must come through the save as it was stored.
    QCOMPARE(store.find(QStringLiteral("confidence"))->screen_geometry, QRect(3200, 0, 1280, 800));
}

QTEST_MAIN(TestOutputsPanel)
#include "test_outputs_panel.moc"
