// A fired cue in the main window: looked up among the operator's targets,
// sent, logged and shown in the scroll panel; a cue naming a target the
// settings do not list sends nothing.
#include "app/settings.h"
#include "cues/cue_marker_manager.h"
#include "cues/cue_sender.h"
#include "cues/cue_target_store.h"
#include "cues/insert_cue_dialog.h"
#include "markers/marker_undo_manager.h"
#include "editor/custom_text_edit.h"
#include "main_window/cue_wiring.h"
#include "main_window/teleprompter_app.h"
#include "scroll/scroll_controls_placement.h"
#include "support/temp_settings.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

using namespace qv;

// Each test builds a complete TeleprompterApp on temporary settings and reaches the store, the
// marker manager and the sender through app.cues().
class TestCueWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fired_cue_goes_to_its_target_data();
    void fired_cue_goes_to_its_target();
    void insert_cue_is_in_the_edit_menu();
};

void TestCueWiring::fired_cue_goes_to_its_target_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("notice");
    QTest::newRow("nominal: a listed target") << "Desk" << true << "Cue: Go \u2192 Desk";
    QTest::newRow("robustness: a target not in the settings")
        << "Elsewhere" << false << "Cue Go: no target Elsewhere";
}

void TestCueWiring::fired_cue_goes_to_its_target() {
    QFETCH(QString, target);
    QFETCH(bool, sent);
    QFETCH(QString, notice);
    qvtest::TempSettings settings;
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
    TeleprompterApp app;
    CueTarget desk;
    desk.name = QStringLiteral("Desk");
    // The host is not set, so the datagram can reach this peer only if the default host is the
    // local machine.
    desk.port = peer.localPort();
    desk.address = QStringLiteral("/go");
    app.cues()->targets()->set_targets({desk});
    app.html_edit()->setPlainText(QStringLiteral("One line.\nTwo lines.\nThree lines."));
    CueMarkerManager* cues = app.cues()->manager();
    // The first line takes positions 0 to 9 with its line break, so 12 lies inside the word "Two"
    // on the second line.
    QVERIFY(cues->add_cue_at(12, QStringLiteral("Go"), target));
    QSignalSpy arrived(&peer, &QUdpSocket::readyRead);
    QSignalSpy attempted(app.cues()->sender(), &CueSender::attempted);
    cues->reset_firing();
    // Gives the manager a starting point before the cue. The next call moves from 5 to 20, passes
    // 12 and so fires exactly one cue.
    cues->reading_position_changed(5, true);
    // The cue counts as fired in both rows; whether its target exists matters only for the sending
    // and the notice.
    QCOMPARE(cues->reading_position_changed(20, true).size(), 1);
    QCOMPARE(app.scroll_controls()->notice_text(), notice);
    if (sent) {
        QVERIFY(arrived.wait(10000));
        // OSC ends a string with a zero byte and pads it to a multiple of four, so "/go" takes
        // exactly four bytes. The length is given because the literal would otherwise be cut at
        // the zero.
        QCOMPARE(peer.receiveDatagram().data().left(4), QByteArray("/go\0", 4));
    } else {
        // Nothing to any target at all.
        QVERIFY(attempted.isEmpty());
    }
}

void TestCueWiring::insert_cue_is_in_the_edit_menu() {
    qvtest::TempSettings settings;
    TeleprompterApp app;
    QAction* action = app.cues()->insert_action();
    QVERIFY(action);
    QCOMPARE(action->objectName(), QStringLiteral("insert_cue_action"));
    // Without targets it says where to add them, and inserts nothing.
    action->trigger();
    // Waits for the box by its object name instead of expecting it as soon as the action returns.
    QTRY_VERIFY(app.findChild<QWidget*>(QStringLiteral("no_cue_targets_box")));
    QVERIFY(app.cues()->manager()->cues().isEmpty());

    // With targets: name and target chosen, the cue goes where the cursor was.
    CueTarget desk;
    // Name only: the dialog offers this target with its other fields left at their defaults.
    desk.name = QStringLiteral("Desk");
    CueTarget web;
    web.name = QStringLiteral("Web");
    web.kind = CueTarget::Kind::Http;
    web.url = QStringLiteral("http://127.0.0.1:9/");
    app.cues()->targets()->set_targets({desk, web});
    app.html_edit()->setPlainText(QStringLiteral("Some words of the script."));
    QTextCursor c = app.html_edit()->textCursor();
    // Position 5 is just before "words".
    c.setPosition(5);
    // textCursor() returns a copy, so the moved cursor has to be handed back to the editor.
    app.html_edit()->setTextCursor(c);
    action->trigger();
    InsertCueDialog* dialog = nullptr;
    // The assignment is repeated on each try until the dialog exists, and the pointer stays set
    // for the steps below.
    QTRY_VERIFY((dialog = app.findChild<InsertCueDialog*>()));
    QCOMPARE(dialog->target_box->count(), 2);
    // The spaces around the name must be trimmed before the cue is stored.
    dialog->name_edit->setText(QStringLiteral("  Roll VT "));
    // Chooses the second entry, so a dialog that just took the first target would be noticed.
    dialog->target_box->setCurrentText(QStringLiteral("Web"));
    dialog->insert_button->click();
    QCOMPARE(app.cues()->manager()->cues().size(), 1);
    const CueMarker& cue = app.cues()->manager()->cues().at(0);
    QCOMPARE(cue.pos, 5);
    QCOMPARE(cue.name, QStringLiteral("Roll VT"));
    QCOMPARE(cue.target, QStringLiteral("Web"));
    // One step to undo.
    QVERIFY(app.undo_manager()->can_undo());
    // A single undo must remove the whole cue, name and target included.
    app.on_undo();
    QVERIFY(app.cues()->manager()->cues().isEmpty());
}

QTEST_MAIN(TestCueWiring)
#include "test_cue_wiring.moc"
