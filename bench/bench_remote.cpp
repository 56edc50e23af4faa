// Command-to-scroll latency of the remote control over loopback: a paired
// WebSocket client sends a command and the time runs until the prompt
// view's scrollbar moved. "nudge" moves the view at once; "play" moves it
// at the scroll engine's next 10 ms tick, so it includes up to one tick.
// Script: 40k characters, prompt 1280 x 720, offscreen.
#include "editor/custom_text_edit.h"
#include "main_window/remote_wiring.h"
#include "main_window/teleprompter_app.h"
#include "prompt/prompt_sync.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "remote/remote_control.h"
#include "remote/remote_pairing.h"
#include "remote/remote_server.h"
#include "scroll/scroll_manager.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QWebSocket>

namespace {

struct Setup {
    qv::TeleprompterApp app;
    QWebSocket client;
    bool paired = false;
    Setup() {
        app.show();
        app.prompt_window()->resize(1280, 720);
        QStringList paragraphs;
        int total = 0;
        for (int i = 0; total < 40000; ++i) {
            paragraphs << QStringLiteral("Paragraph %1 of tonight's script, read clearly.").arg(i);
            total += paragraphs.last().size() + 1;
        }
        app.html_edit()->setPlainText(paragraphs.join('\n'));
        app.prompt_sync()->cancel_scheduled_update();
        app.prompt_sync()->update_prompt_html();
        qv::RemoteControl* remote = app.remote()->control();
        remote->server()->start(0, false);
        QObject::connect(&client, &QWebSocket::textMessageReceived, [this](const QString& t) {
            if (t.contains(QLatin1String("\"paired\""))) {
                paired = true;
            }
        });
        QObject::connect(&client, &QWebSocket::connected, [this, remote] {
            client.sendTextMessage(QStringLiteral("{\"command\":\"pair\",\"code\":\"%1\"}")
                                       .arg(remote->pairing()->code()));
        });
        client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(remote->server()->port())));
        QElapsedTimer t;
        t.start();
        while (!paired && t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    QScrollBar* bar() { return app.prompt_window()->current_edit->verticalScrollBar(); }
    // Sends and runs the event loop until the view moved; false on time-out.
    bool send_and_wait(const QString& command) {
        const int before = bar()->value();
        client.sendTextMessage(QStringLiteral("{\"command\":\"%1\"}").arg(command));
        QElapsedTimer t;
        t.start();
        while (bar()->value() == before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (t.elapsed() > 5000) {
                return false;
            }
        }
        return true;
    }
};

Setup& setup() {
    static Setup* s = new Setup();
    return *s;
}

void BM_RemoteNudgeToScroll(benchmark::State& state) {
    Setup& s = setup();
    if (!s.paired) {
        state.SkipWithError("not paired");
        return;
    }
    s.bar()->setValue(s.bar()->maximum() / 2);
    bool down = true;
    for (auto _ : state) {
        if (!s.send_and_wait(down ? QStringLiteral("nudge_down") : QStringLiteral("nudge_up"))) {
            state.SkipWithError("the prompt did not move");
            return;
        }
        down = !down;
    }
}
BENCHMARK(BM_RemoteNudgeToScroll)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemotePlayToScroll(benchmark::State& state) {
    Setup& s = setup();
    if (!s.paired) {
        state.SkipWithError("not paired");
        return;
    }
    qv::ScrollManager* scroll = s.app.scroll_manager();
    for (auto _ : state) {
        state.PauseTiming();
        scroll->stop_scrolling(QStringLiteral("bench"));
        // A speed that moves at least one pixel per tick.
        scroll->set_resume_speed(0.5);
        s.bar()->setValue(s.bar()->maximum() / 3);
        state.ResumeTiming();
        if (!s.send_and_wait(QStringLiteral("play_pause"))) {
            state.SkipWithError("the prompt did not move");
            return;
        }
    }
    scroll->stop_scrolling(QStringLiteral("bench"));
}
BENCHMARK(BM_RemotePlayToScroll)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
