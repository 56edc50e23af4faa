// The loopback HTTP server's life cycle: a stop may come at any moment after
// the start, including before its thread has begun to accept.
#include "gdoc/loopback_server.h"

#include <httplib.h>

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

class TestLoopbackServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void stop_at_any_moment_after_start_returns();
    void serves_until_stopped();
};

void TestLoopbackServer::stop_at_any_moment_after_start_returns() {
    // The stop lands before, during and after the accept loop starts; none
    // may leave the loop running (the join would wait for ever). A busy
    // core beside it makes the early stops likely on any machine.
    std::atomic<bool> done{false};
    std::thread busy([&] {
        while (!done.load()) {
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 400; ++i) {
        qv::LoopbackServer server;
        QVERIFY(server.start() > 0);
        if (i % 4 == 1) {
            std::this_thread::yield();
        } else if (i % 4 == 2) {
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        server.stop();
        QVERIFY(!server.running());
    }
    done = true;
    busy.join();
}

void TestLoopbackServer::serves_until_stopped() {
    qv::LoopbackServer server;
    server.server().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("pong", "text/plain");
    });
    const int port = server.start();
    QVERIFY(port > 0);
    httplib::Client client("127.0.0.1", port);
    const auto answer = client.Get("/ping");
    QVERIFY(answer);
    QCOMPARE(QByteArray::fromStdString(answer->body), QByteArray("pong"));
    server.stop();
    httplib::Client late("127.0.0.1", port);
    late.set_connection_timeout(1, 0);
    QVERIFY(!late.Get("/ping"));
}

QTEST_GUILESS_MAIN(TestLoopbackServer)
#include "test_loopback_server.moc"
