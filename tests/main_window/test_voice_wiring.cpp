// Voice follow on the main window, in process: what the toggle says when the
// model or the microphone is missing, the inputs that take the scroll over
// and detach it (the toolbar, the scroll-controls panel and the remote's
// state show it), the level meter and the settings group.
#include "app/settings.h"
#include "bookmarks/bookmark_manager.h"
#include "editor/custom_text_edit.h"
#include "main_window/remote_wiring.h"
#include "main_window/teleprompter_app.h"
#include "main_window/voice_wiring.h"
#include "remote/remote_state_publisher.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_controls_dialog.h"
#include "scroll/scroll_manager.h"
#include "support/temp_settings.h"
#include "voice/voice_follow.h"
#include "voice/voice_settings_dialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace qv;

namespace {

// A mono 16-bit PCM WAV of a 440 Hz tone at `amplitude` (0 for silence).
void write_wav(const QString& path, int rate, double seconds, double amplitude) {
    // One 16-bit sample takes two bytes: 30 seconds at 16000 Hz gives 480000 samples and 960000
    // bytes.
    const int samples = int(rate * seconds);
    QByteArray pcm(samples * 2, '\0');
    for (int i = 0; i < samples; ++i) {
        // Scaling by 32767 keeps an amplitude of 1.0 within qint16; 0.1 gives a peak of about
        // 3277.
        const auto v = qint16(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * 440.0 * i / rate)));
        qToLittleEndian<qint16>(v, pcm.data() + 2 * i);
    }
    // The four dots hold the place of the RIFF size, which is filled in at offset 4 once the total
    // is known. The explicit length keeps the count at 16 bytes.
    QByteArray head("RIFF....WAVEfmt ", 16);
    auto u32 = [&head](quint32 v) {
        char b[4];
        qToLittleEndian<quint32>(v, b);
        head.append(b, 4);
    };
    auto u16 = [&head](quint16 v) {
        char b[2];
        qToLittleEndian<quint16>(v, b);
        head.append(b, 2);
    };
    // The format chunk in its fixed order: chunk length 16, PCM, one channel, sample rate, bytes
    // per second, bytes per frame and bits per sample. Both rate * 2 and the frame size of 2
    // follow from mono 16-bit samples.
    u32(16);
    u16(1);
    u16(1);
    u32(quint32(rate));
    u32(quint32(rate * 2));
    u16(2);
    u16(16);
    head.append("data", 4);
    u32(quint32(pcm.size()));
    // Has to come after the last append, since it uses the header's final size of 44 bytes. The
    // RIFF size leaves out the first 8 bytes, so 960000 bytes of sound give 960036.
    qToLittleEndian<quint32>(quint32(head.size() - 8 + pcm.size()), head.data() + 4);
    QFile f(path);
    // A failed QVERIFY here records the failure and returns from this helper only; the calling
    // test carries on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(head + pcm);
}

// The program in process with its voice follow, its toggle and a test
// source set by the row.
struct VoiceScene {
    // Members are destroyed in reverse order, so the app goes first, while its sound folder and
    // temporary settings still exist.
    qvtest::TempSettings settings;
    QTemporaryDir dir;
    std::unique_ptr<TeleprompterApp> app;
    // Both pointers belong to the app and stay null until start() has found them.
    VoiceFollow* follow = nullptr;
    QAction* toggle = nullptr;

    // `input`: the test source's file name in `dir` (written by the caller
    // or absent), empty for no test source at all.
    void start(const QString& input) {
        // The variable is set or removed before the app is constructed, so the voice wiring sees
        // this row's source from the beginning. Removing it also clears a value left by an earlier
        // scene.
        if (input.isEmpty()) {
            qunsetenv("QUORVELITH_VOICE_INPUT");
        } else {
            qputenv("QUORVELITH_VOICE_INPUT", dir.filePath(input).toUtf8());
        }
        app = std::make_unique<TeleprompterApp>();
        app->show();
        auto* wiring = app->findChild<VoiceWiring*>();
        QVERIFY(wiring);
        follow = wiring->follow();
        toggle = app->findChild<QAction*>(QStringLiteral("follow_voice_action"));
        QVERIFY(toggle);
    }
    ~VoiceScene() { qunsetenv("QUORVELITH_VOICE_INPUT"); }

    // Gives null while no such box is visible, so tests can poll it with QTRY_VERIFY. Boxes that
    // exist but are hidden are passed over.
    QMessageBox* unavailable_box() const {
        for (auto* box : app->findChildren<QMessageBox*>(QStringLiteral("voice_unavailable_box"))) {
            if (box->isVisible()) {
                return box;
            }
        }
        return nullptr;
    }
    QJsonObject remote_state() const { return app->remote()->publisher()->current_state(); }
    ScrollControlsDialog* panel() const { return app->scroll_controls_dialog(); }
};

} // namespace

// Each test starts a VoiceScene, switches voice follow with the toolbar action and compares what
// the toggle, the VoiceFollow object, the panel and the remote state report. Results that arrive
// through the event loop are polled with a timeout, while effects that must be immediate are
// checked directly after the input.
class TestVoiceWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void explains_what_is_missing_data();
    void explains_what_is_missing();
    void empty_script_waits_for_words();
    void inputs_detach_data();
    void inputs_detach();
    void level_meter_data();
    void level_meter();
    void settings_group_data();
    void settings_group();
};

void TestVoiceWiring::explains_what_is_missing_data() {
    QTest::addColumn<QString>("model_folder"); // "<empty>": a folder without a model
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("input");      // the test source: "tone", "8k", a missing file, ""
    QTest::addColumn<QString>("explained");
    // The model rows supply a usable tone, so the model is the only thing that can be refused.
    QTest::newRow("no model folder") << "/nonexistent/model" << "" << "tone"
                                     << "No speech model: model folder /nonexistent/model not "
                                        "found";
    QTest::newRow("folder without an acoustic model")
        << "<empty>" << "" << "tone" << "No speech model: no acoustic model (mdef) in";
    QTest::newRow("test source missing") << "" << "" << "gone.wav"
                                         << "No microphone: cannot read";
    QTest::newRow("test source not 16 kHz")
        << "" << "" << "8k" << "voice follow needs 16000 Hz mono 16-bit PCM";
    // The empty input leaves no test source, so the device setting decides which microphone is
    // looked for.
    QTest::newRow("chosen microphone not connected")
        << "" << "No Such Microphone" << ""
        << "No microphone: the microphone \"No Such Microphone\" is not connected";
}

void TestVoiceWiring::explains_what_is_missing() {
    QFETCH(QString, model_folder);
    QFETCH(QString, device);
    QFETCH(QString, input);
    QFETCH(QString, explained);
    // Constructed before the settings are written below, so that its temporary settings are
    // already in place.
    VoiceScene s;
    QTemporaryDir empty;
    // The temporary folder's path is not known when the rows are built, so the marker is swapped
    // for it here.
    if (model_folder == QLatin1String("<empty>")) {
        model_folder = empty.path();
    }
    user_settings()->setValue(QStringLiteral("voice_follow/model_folder"), model_folder);
    user_settings()->setValue(QStringLiteral("voice_follow/device"), device);
    // The row's word doubles as the file name that start() receives. "gone.wav" matches neither
    // branch, so no file is written and the source really is missing.
    if (input == QLatin1String("tone")) {
        write_wav(s.dir.filePath(input), 16000, 30, 0.1);
    } else if (input == QLatin1String("8k")) {
        write_wav(s.dir.filePath(input), 8000, 5, 0.1);
    }
    // No sound server: the system's microphones are not asked for.
    qputenv("PULSE_SERVER", s.dir.filePath(QStringLiteral("no-such-server")).toUtf8());
    s.start(input);
    s.toggle->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(s.unavailable_box(), 60000);
    QVERIFY2(s.unavailable_box()->text().contains(explained),
             qPrintable(s.unavailable_box()->text()));
    // Said, not asked: the show goes on behind the box.
    QVERIFY(!s.unavailable_box()->isModal());
    QVERIFY(!s.toggle->isChecked());
    QVERIFY2(s.toggle->toolTip().startsWith(QStringLiteral("Follow Voice is unavailable: ")) &&
                 s.toggle->toolTip().contains(explained),
             qPrintable(s.toggle->toolTip()));
    QVERIFY(!s.follow->active());
    QVERIFY(!s.follow->starting());
    // The remote must not show voice follow as on after a refused start.
    QCOMPARE(s.remote_state().value(QStringLiteral("voice_follow")).toBool(), false);
    // The environment belongs to the process, so the setting is removed before the next row runs.
    qunsetenv("PULSE_SERVER");
}

void TestVoiceWiring::empty_script_waits_for_words() {
    // Switched on before the prompt holds words (an empty script, or a file
    // still loading): no refusal, it waits and follows once there are words.
    VoiceScene s;
    write_wav(s.dir.filePath(QStringLiteral("silence.wav")), 16000, 60, 0.0);
    s.start(QStringLiteral("silence.wav"));
    s.app->html_edit()->clear();
    // The prompt window has its own editor, so the test waits until the cleared script has reached
    // it before switching on.
    QTRY_VERIFY(s.app->prompt_window()->current_edit->document()->isEmpty());
    s.toggle->trigger();
    // Checked with no event processing in between: the trigger itself must enter the starting
    // state and leave the toggle on.
    QVERIFY(s.follow->starting());
    QVERIFY(s.toggle->isChecked());
    // The remote already reports voice follow as on while it is still waiting for words.
    QTRY_COMPARE(s.remote_state().value(QStringLiteral("voice_follow")).toBool(), true);
    s.app->html_edit()->setPlainText(QStringLiteral("Good evening, here is the news tonight."));
    QTRY_VERIFY_WITH_TIMEOUT(s.follow->active(), 60000);
    QVERIFY(!s.unavailable_box());
    QVERIFY(s.toggle->isChecked());
}

void TestVoiceWiring::inputs_detach_data() {
    // `before`: an input that drove the scroll before voice follow was
    // switched on (it must detach all the same when it comes again).
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("detached_by");
    // Runs the four inputs twice, once from rest and once with "same", which makes the test use
    // the input before voice follow starts. That gives eight rows, and the bookmark jump makes
    // nine.
    for (const QString& before : {QString(), QStringLiteral("same")}) {
        const QString tag = before.isEmpty() ? QString() : QStringLiteral(", after it drove");
        QTest::newRow(qPrintable("speed hotkey" + tag)) << before << "hotkey faster" << "keyboard";
        QTest::newRow(qPrintable("pause hotkey" + tag)) << before << "hotkey pause" << "keyboard";
        QTest::newRow(qPrintable("panel play" + tag)) << before << "panel play" << "ui";
        QTest::newRow(qPrintable("panel slider" + tag)) << before << "panel slider" << "ui";
    }
    QTest::newRow("bookmark jump") << "" << "bookmark" << "bookmark";
}

void TestVoiceWiring::inputs_detach() {
    QFETCH(QString, before);
    QFETCH(QString, input);
    QFETCH(QString, detached_by);
    VoiceScene s;
    write_wav(s.dir.filePath(QStringLiteral("silence.wav")), 16000, 60, 0.0);
    s.start(QStringLiteral("silence.wav"));
    ScrollManager* scroll = s.app->scroll_manager();
    BookmarkManager* bookmarks = s.app->bookmark_manager();
    // Two bookmarks give goto_next() somewhere to jump to.
    bookmarks->create_bookmark_at(0, QStringLiteral("Start"), true);
    bookmarks->create_bookmark_at(40, QStringLiteral("Later"), true);
    // The panel has to exist before its play button is fetched.
    QTRY_VERIFY(s.panel());
    QToolButton* play = s.panel()->play_pause_btn;
    // One function serves both the run before voice follow and the run that must detach it, so
    // "same" really repeats the same input.
    const std::function<void()> act = [&] {
        if (input == QLatin1String("hotkey faster")) {
            // What the speed hotkey runs.
            scroll->trigger_action(QStringLiteral("increase"), QStringLiteral("keyboard"));
        } else if (input == QLatin1String("hotkey pause")) {
            scroll->toggle_pause(QStringLiteral("keyboard"));
        } else if (input == QLatin1String("panel play")) {
            QTest::mouseClick(play, Qt::LeftButton);
        } else if (input == QLatin1String("panel slider")) {
            // The step is relative to the current value because setValue() signals nothing when
            // the value stays the same; a fixed value would do nothing the second time.
            s.panel()->speed_slider->setValue(s.panel()->speed_slider->value() + 50);
        } else if (input == QLatin1String("bookmark")) {
            bookmarks->goto_next();
        }
    };
    if (before == QLatin1String("same")) {
        act();
        // Stopped again by the same input, so voice follow starts from rest.
        if (scroll->speed_factor() > 0.0) {
            if (input.startsWith(QLatin1String("panel"))) {
                if (play->isChecked()) {
                    QTest::mouseClick(play, Qt::LeftButton);
                }
            } else {
                scroll->toggle_pause(QStringLiteral("keyboard"));
            }
        }
        QCOMPARE(scroll->speed_factor(), 0.0);
    }
    s.toggle->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(s.follow->active(), 60000);
    QVERIFY(s.toggle->isChecked());
    // isVisibleTo() tells whether the label would show if the panel were open, so the panel itself
    // need not be on screen.
    QVERIFY(s.panel()->voice_follow_label->isVisibleTo(s.panel()));
    QTRY_COMPARE(s.remote_state().value(QStringLiteral("voice_follow")).toBool(), true);

    act();
    // Not polled: the input must have detached voice follow by the time act() returns.
    QVERIFY2(!s.follow->active(), "voice follow still on after the input");
    QVERIFY(!s.toggle->isChecked());
    QCOMPARE(s.toggle->toolTip(),
             QStringLiteral("Follow Voice: detached by %1; click to follow again").arg(detached_by));
    QVERIFY(!s.panel()->voice_follow_label->isVisibleTo(s.panel()));
    const QJsonObject state = s.remote_state();
    QCOMPARE(state.value(QStringLiteral("voice_follow")).toBool(), false);
    // The remote gives the same source word as the tooltip, such as "keyboard" or "ui".
    QCOMPARE(state.value(QStringLiteral("voice_detached_by")).toString(), detached_by);
    // Switched on again it follows again, until the next input.
    s.toggle->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(s.follow->active(), 60000);
    // isNull() is true for a JSON null but not for an absent key, so the publisher must keep the
    // key and reset its value.
    QVERIFY(s.remote_state().value(QStringLiteral("voice_detached_by")).isNull());
}

void TestVoiceWiring::level_meter_data() {
    QTest::addColumn<double>("amplitude");
    QTest::addColumn<int>("low");
    QTest::addColumn<int>("high");
    // A sine's RMS is its peak / sqrt(2); the meter spans -60 to 0 dBFS.
    QTest::newRow("silence") << 0.0 << 0 << 0;
    // A peak of 0.1 is -20 dBFS, or about -23 dBFS RMS. On a -60 to 0 span that is 37 / 60, about
    // 62 percent, inside 58 to 65.
    QTest::newRow("tone at -20 dBFS peak (-23 RMS)") << 0.1 << 58 << 65;
    // Full scale is about -3 dBFS RMS, so 57 / 60 gives 95, inside 92 to 97.
    QTest::newRow("tone at full scale (-3 RMS)") << 1.0 << 92 << 97;
}

void TestVoiceWiring::level_meter() {
    QFETCH(double, amplitude);
    QFETCH(int, low);
    QFETCH(int, high);
    VoiceScene s;
    write_wav(s.dir.filePath(QStringLiteral("in.wav")), 16000, 60, amplitude);
    s.start(QStringLiteral("in.wav"));
    s.toggle->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(s.follow->active(), 60000);
    // Lives on the stack although the app is its parent. Being declared after the scene, it is
    // destroyed first and detaches itself, so the app does not delete it as a child.
    VoiceSettingsDialog dialog(s.follow, s.app.get());
    dialog.show();
    auto* meter = dialog.findChild<QProgressBar*>(QStringLiteral("voice_level"));
    QVERIFY(meter);
    // While voice follow listens, its own input drives the meter.
    QSignalSpy levels(s.follow, &VoiceFollow::level);
    // Waits for three fresh reports, so that the value read next comes from sound being heard and
    // not from the meter's starting state.
    QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 3, 10000);
    QVERIFY2(meter->value() >= low && meter->value() <= high,
             qPrintable(QString::number(meter->value())));
}

void TestVoiceWiring::settings_group_data() {
    QTest::addColumn<QString>("folder"); // "<empty>": a folder without a model
    QTest::addColumn<QString>("shown");
    // An empty folder must still find a model, so this row needs one installed on the system.
    QTest::newRow("the system's model") << "" << "Model found.";
    QTest::newRow("the model's own folder") << "/usr/share/pocketsphinx/model/en-us"
                                            << "Model found.";
    QTest::newRow("no such folder")
        << "/nonexistent/model" << "No model here: model folder /nonexistent/model not found";
    QTest::newRow("a folder without a model") << "<empty>" << "No model here: no acoustic model";
}

void TestVoiceWiring::settings_group() {
    QFETCH(QString, folder);
    QFETCH(QString, shown);
    VoiceScene s;
    QTemporaryDir empty;
    if (folder == QLatin1String("<empty>")) {
        folder = empty.path();
    }
    write_wav(s.dir.filePath(QStringLiteral("tone.wav")), 16000, 60, 0.1);
    s.start(QStringLiteral("tone.wav"));
    VoiceSettingsDialog dialog(s.follow, s.app.get());
    dialog.show();
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("voice_model_folder"));
    QVERIFY(field);
    // Typed key by key as a user would. The empty row sends no keys and relies on the field
    // starting empty, since an empty folder is what must be saved.
    QTest::keyClicks(field, folder);
    QLabel* state = nullptr;
    // The status label is recognised by how its text begins. It is read straight after typing, so
    // the check of the folder must have caught up with the last key.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text().startsWith(QLatin1String("Model found")) ||
            label->text().startsWith(QLatin1String("No model here"))) {
            state = label;
        }
    }
    QVERIFY(state);
    QVERIFY2(state->text().startsWith(shown), qPrintable(state->text()));
    auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    // Clicking OK must store the folder exactly as typed; the value is read both raw and through
    // VoiceSettings::load().
    QCOMPARE(user_settings()->value(QStringLiteral("voice_follow/model_folder")).toString(),
             folder);
    QCOMPARE(VoiceSettings::load().model_folder, folder);
    // The chosen folder is the one switching on uses.
    s.toggle->trigger();
    // The status shown in the dialog predicts the outcome: a found model must lead to active
    // following, any other text to the box that says it is unavailable.
    if (shown.startsWith(QLatin1String("Model found"))) {
        QTRY_VERIFY_WITH_TIMEOUT(s.follow->active(), 60000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(s.unavailable_box(), 10000);
        QVERIFY(!s.follow->active());
    }
}

QTEST_MAIN(TestVoiceWiring)
#include "test_voice_wiring.moc"
