#include "app/clock.h"
#include "gdoc/gdoc_config.h"
#include "gdoc/gdoc_html_normaliser.h"
#include "gdoc/gdoc_http.h"
#include "gdoc/google_doc_fetcher.h"
#include "gdoc/google_doc_poller.h"
#include "gdoc/google_docs_manager.h"
#include "gdoc/google_oauth_client.h"
#include "gdoc/script_fingerprint.h"
#include "support/google_stand_in.h"
#include "text/html_tree.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace qv;

namespace {

QString doc(const QString& body, const QString& css = QString()) {
    // Both texts go in with one arg call, so a percent sequence inside the CSS is not taken for a
    // placeholder. The CSS is the second parameter but fills %1, as the style element comes first.
    return QStringLiteral("<html><head><style>%1</style></head><body>%2</body></html>")
        .arg(css, body);
}

// A manager with hooks the test drives: connected, scrolling, zoom, and the
// list of HTML the interface received.
struct Sync {
    Sync() {
        // A loopback address keeps a stray request on this machine. The cases hand their HTML
        // straight to the manager.
        config.docs_url = QStringLiteral("http://127.0.0.1:9");
        http = std::make_unique<GdocHttp>(config);
        oauth = std::make_unique<GoogleOAuthClient>(config, http.get());
        fetcher = std::make_unique<GoogleDocFetcher>(http.get(), oauth.get());
        GdocSyncHooks hooks;
        // The hooks capture this, so the Sync has to stay at one address for as long as the
        // manager can call them.
        hooks.is_connected = [this] { return connected; };
        hooks.is_scrolling = [this] { return scrolling; };
        hooks.zoom_scale = [this] { return zoom_scale; };
        hooks.update_ui = [this](const QString& html) { shown << html; };
        hooks.log_action = [this](const QString& line) { log << line; };
        manager = std::make_unique<GoogleDocsManager>(fetcher.get(), hooks);
        set_monotonic_clock([this] { return now; });
    }
    // The clock function also captures this. It is replaced with an empty one here so that it
    // cannot be called on a Sync that is gone.
    ~Sync() { set_monotonic_clock({}); }

    void connect_to(const QString& raw) {
        // The raw text is passed through preserve_empty_lines first, the same form in which the
        // manager stores a polled export. The result of preprocess_html is dereferenced unchecked,
        // so raw must be a document it accepts.
        const QString kept = GdocHtmlNormaliser::preserve_empty_lines(raw);
        manager->set_current(kept, *GdocHtmlNormaliser::preprocess_html(kept, {}));
    }
    // One poll, two seconds after the last one, and its decision.
    void poll(const QString& html) {
        // Only the fake clock moves, so no real time is spent. Two seconds is enough to get past
        // the debounce, while half a second is not.
        now += 2.0;
        // The spy is connected before the call so that no signal is missed. A poll that is settled
        // inside handle_new_content leaves is_processing false and needs no wait.
        QSignalSpy handled(manager.get(), &GoogleDocsManager::poll_handled);
        manager->handle_new_content(html);
        if (manager->is_processing()) {
            // On a timeout this records the failure and returns from poll alone; the calling test
            // carries on.
            QVERIFY(handled.wait(10000));
        }
        QCoreApplication::processEvents(); // the posted interface update
    }

    // Members are destroyed in reverse order, so the manager goes before the fetcher, and the
    // fetcher before the client and HTTP objects whose raw pointers it was given. Keep the order
    // when adding members.
    GdocConfig config;
    std::unique_ptr<GdocHttp> http;
    std::unique_ptr<GoogleOAuthClient> oauth;
    std::unique_ptr<GoogleDocFetcher> fetcher;
    std::unique_ptr<GoogleDocsManager> manager;
    // The hooks read these fields at the time of the call, so a test changes the state just by
    // assigning between polls.
    bool connected = true;
    bool scrolling = false;
    double zoom_scale = 1.0;
    // Seconds. The first poll moves this to 102, the second to 104.
    double now = 100.0;
    // One entry per interface update, so the size tells how many updates were made and not only
    // the last HTML.
    QStringList shown;
    QStringList log;
};

const QString kV1 = doc(QStringLiteral("<p class=\"c1\"><span class=\"c2\">First line</span></p>"),
                        QStringLiteral(".c1{margin-left:0pt}.c2{font-weight:400}"));
// Only class names and unused styles differ.
const QString kV1Cosmetic =
    doc(QStringLiteral("<p class=\"c7\"><span class=\"c9\">First line</span></p>"),
        QStringLiteral(".c7{margin-left:0pt}.c9{font-weight:400;font-family:Roboto}"));
// Same classes and styles as kV1, so the visible text is the only difference.
const QString kV2 =
    doc(QStringLiteral("<p class=\"c1\"><span class=\"c2\">First line, changed</span></p>"),
        QStringLiteral(".c1{margin-left:0pt}.c2{font-weight:400}"));
const QString kV3 = doc(QStringLiteral("<p><span>Third version</span></p>"));

} // namespace

class TestGdocSync : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void change_applies_at_once_when_idle();
    void unchanged_poll_changes_nothing();
    void cosmetic_change_while_scrolling_is_absorbed();
    void change_while_scrolling_is_held_and_applied_once_on_stop();
    void only_the_newest_held_change_is_applied();
    void held_change_is_processed_once();
    void change_reverted_before_stop_clears_the_hold();
    void poll_within_debounce_is_skipped();
    void disconnected_poll_is_skipped();
    void stop_sync_drops_the_held_change();
    void list_sizes_are_scaled_for_the_editor_only();
    void poller_reports_changes_of_the_stand_in();
};

void TestGdocSync::change_applies_at_once_when_idle() {
    Sync s;
    s.connect_to(kV1);
    s.poll(kV2);
    QCOMPARE(s.shown.size(), 1);
    // The text is compared after parsing, since the manager hands on processed HTML and not the
    // export as it was polled.
    QVERIFY(HtmlTree::parse(s.shown[0]).text().contains(QLatin1String("First line, changed")));
    QVERIFY(s.log.contains(QStringLiteral("HTML content changed, updating")));
    QVERIFY(!s.manager->has_pending_update());
}

void TestGdocSync::unchanged_poll_changes_nothing() {
    Sync s;
    s.connect_to(kV1);
    s.poll(kV1);
    QVERIFY(s.shown.isEmpty());
    QVERIFY(s.log.contains(QStringLiteral("Google Doc content unchanged, skipping update")));
}

void TestGdocSync::cosmetic_change_while_scrolling_is_absorbed() {
    Sync s;
    s.connect_to(kV1);
    QSignalSpy pending(s.manager.get(), &GoogleDocsManager::update_pending);
    s.scrolling = true;
    s.poll(kV1Cosmetic);
    QVERIFY(s.shown.isEmpty());
    QCOMPARE(pending.count(), 0);
    QVERIFY(!s.manager->has_pending_update());
    // Nothing was shown, yet the new export has become the current one, so later polls are
    // compared with it and not with kV1.
    QCOMPARE(s.manager->current_raw_html(), GdocHtmlNormaliser::preserve_empty_lines(kV1Cosmetic));
    QVERIFY(s.log.contains(
        QStringLiteral("Google Doc visible script unchanged while scrolling, skipping update")));
}

void TestGdocSync::change_while_scrolling_is_held_and_applied_once_on_stop() {
    Sync s;
    s.connect_to(kV1);
    QSignalSpy pending(s.manager.get(), &GoogleDocsManager::update_pending);
    s.scrolling = true;
    s.poll(kV2);
    QVERIFY(s.shown.isEmpty());
    QCOMPARE(pending.count(), 1);
    QCOMPARE(pending.at(0).at(0).toString().size(), 64);
    QVERIFY(s.manager->has_pending_update());
    // A refused call must leave the hold in place, which the successful call below depends on.
    QVERIFY(!s.manager->apply_pending_update()); // still scrolling
    QVERIFY(s.shown.isEmpty());

    s.scrolling = false;
    // Created only now, so it counts just the clearing caused by applying the update.
    QSignalSpy cleared(s.manager.get(), &GoogleDocsManager::update_pending_cleared);
    QVERIFY(s.manager->apply_pending_update());
    // The interface update is posted, so shown stays empty until events are processed. Calls that
    // bypass poll have to do this themselves.
    QCoreApplication::processEvents();
    QCOMPARE(s.shown.size(), 1);
    QVERIFY(HtmlTree::parse(s.shown[0]).text().contains(QLatin1String("changed")));
    QVERIFY(cleared.count() >= 1);
    QVERIFY(!s.manager->apply_pending_update()); // a second stop applies nothing
    QCoreApplication::processEvents();
    QCOMPARE(s.shown.size(), 1);
}

void TestGdocSync::only_the_newest_held_change_is_applied() {
    Sync s;
    s.connect_to(kV1);
    s.scrolling = true;
    s.poll(kV2);
    // There is one hold and not a queue: kV3 replaces kV2, and a single update follows.
    s.poll(kV3);
    s.scrolling = false;
    QVERIFY(s.manager->apply_pending_update());
    QCoreApplication::processEvents();
    QCOMPARE(s.shown.size(), 1);
    QVERIFY(HtmlTree::parse(s.shown[0]).text().contains(QLatin1String("Third version")));
}

// Every poll brings the held export again; it is worked out only the first
// time, and the poll after scrolling stops applies it.
void TestGdocSync::held_change_is_processed_once() {
    Sync s;
    s.connect_to(kV1);
    s.scrolling = true;
    for (int i = 0; i < 4; ++i) {
        s.poll(kV2);
    }
    QVERIFY(s.manager->has_pending_update());
    // Four polls of the same export: the first does the cleanup, and the other three only log that
    // the change is already held.
    QCOMPARE(s.log.count(QStringLiteral("Final HTML cleanup")), 1);
    QCOMPARE(s.log.count(QStringLiteral("Google Doc change already held, not processed again")), 3);
    s.scrolling = false;
    // The fifth poll finds scrolling over and shows the held result. The cleanup count stays at 1,
    // so the work was not repeated.
    s.poll(kV2);
    QCOMPARE(s.shown.size(), 1);
    QVERIFY(HtmlTree::parse(s.shown[0]).text().contains(QLatin1String("changed")));
    QCOMPARE(s.log.count(QStringLiteral("Final HTML cleanup")), 1);
}

void TestGdocSync::change_reverted_before_stop_clears_the_hold() {
    Sync s;
    s.connect_to(kV1);
    s.scrolling = true;
    s.poll(kV2);
    QVERIFY(s.manager->has_pending_update());
    QSignalSpy cleared(s.manager.get(), &GoogleDocsManager::update_pending_cleared);
    // The export matches the current content again, so the held kV2 is out of date and must not
    // appear when scrolling stops.
    s.poll(kV1);
    QVERIFY(!s.manager->has_pending_update());
    QVERIFY(cleared.count() >= 1);
    s.scrolling = false;
    QVERIFY(!s.manager->apply_pending_update());
    QCoreApplication::processEvents();
    QVERIFY(s.shown.isEmpty());
}

void TestGdocSync::poll_within_debounce_is_skipped() {
    Sync s;
    s.connect_to(kV1);
    s.poll(kV2);
    QCOMPARE(s.shown.size(), 1);
    // Called directly because poll would add two seconds. The last update came at 102, this call
    // is at 102.5, and the poll below is at 104.5.
    s.now += 0.5;
    s.manager->handle_new_content(kV3);
    QCoreApplication::processEvents();
    QCOMPARE(s.shown.size(), 1);
    QCOMPARE(s.log.last(),
             QStringLiteral("Skipped Google Doc update due to debounce or processing"));
    // The same export is accepted once the debounce has passed, so a skipped poll delays a change
    // but does not lose it.
    s.poll(kV3);
    QCOMPARE(s.shown.size(), 2);
}

void TestGdocSync::disconnected_poll_is_skipped() {
    Sync s;
    s.connect_to(kV1);
    s.connected = false;
    s.poll(kV2);
    QVERIFY(s.shown.isEmpty());
    QCOMPARE(s.log.last(),
             QStringLiteral("Skipped Google Doc update due to disconnected or updating state"));
}

void TestGdocSync::stop_sync_drops_the_held_change() {
    Sync s;
    s.connect_to(kV1);
    s.scrolling = true;
    s.poll(kV2);
    QVERIFY(s.manager->has_pending_update());
    QSignalSpy cleared(s.manager.get(), &GoogleDocsManager::update_pending_cleared);
    s.manager->stop_sync();
    QVERIFY(!s.manager->has_pending_update());
    QVERIFY(cleared.count() >= 1);
}

void TestGdocSync::list_sizes_are_scaled_for_the_editor_only() {
    Sync s;
    s.zoom_scale = 2.0; // zoom 200, prompt factor 1.0
    s.connect_to(kV1);
    const QString with_list = doc(QStringLiteral("<ul><li><span>a</span></li></ul>"
                                                 "<ol><li style=\"font-size:9px\">b</li></ol>"));
    s.poll(with_list);
    QCOMPARE(s.shown.size(), 1);
    HtmlTree shown = HtmlTree::parse(s.shown[0]);
    const auto items = shown.find_all(QStringLiteral("li"));
    QCOMPARE(int(items.size()), 2);
    // An item without a size of its own counts as 11 points: 11 x 2.0 = 22.0. The item below gives
    // 9 x 2.0 = 18.0.
    QCOMPARE(items[0].style_property(QStringLiteral("font-size")), QStringLiteral("22.0pt"));
    // A pixel size keeps its number and becomes points.
    QCOMPARE(items[1].style_property(QStringLiteral("font-size")), QStringLiteral("18.0pt"));
    // The stored HTML stays unscaled, so the zoom factor does not work its way into the content
    // that is kept.
    HtmlTree current = HtmlTree::parse(s.manager->current_html());
    QCOMPARE(current.find_first(QStringLiteral("li")).style_property(QStringLiteral("font-size")),
             QString());
}

void TestGdocSync::poller_reports_changes_of_the_stand_in() {
    qvtest::GoogleStandIn google;
    QVERIFY2(google.ok(), qPrintable(google.error()));
    qvtest::GoogleStandIn::Doc d;
    d.html = kV1;
    google.set_doc(QStringLiteral("pollingDocument0000001"), d);
    GdocConfig config;
    config.docs_url = google.base_url();
    config.ca_certificates_file = google.ca_file();
    GdocHttp http(config);
    GoogleOAuthClient oauth(config, &http);
    GoogleDocFetcher fetcher(&http, &oauth);
    GoogleDocPoller poller(&fetcher);
    QSignalSpy got(&poller, &GoogleDocPoller::new_content);
    poller.start({QStringLiteral("pollingDocument0000001"), QString()}, false, 20);
    // The first export is reported without any earlier one to differ from.
    QVERIFY(got.wait(10000));
    QVERIFY(got.last().at(0).toString().contains(QLatin1String("First line")));
    google.set_doc_html(QStringLiteral("pollingDocument0000001"), kV2);
    // Waits on the newest report and not on a count, as a request answered before the switch may
    // still bring the old text.
    QVERIFY(QTest::qWaitFor(
        [&got] { return got.last().at(0).toString().contains(QLatin1String("changed")); }, 10000));
    poller.stop();
    const int polls = google.exports(QStringLiteral("pollingDocument0000001"));
    // A second poller at the same pace marks the time: while it polls three
    // times, the stopped one sends nothing (beyond a request that may have
    // been on its way when it stopped).
    google.set_doc(QStringLiteral("pacingDocument00000001"), d);
    GoogleDocPoller pace(&fetcher);
    QSignalSpy paced(&pace, &GoogleDocPoller::new_content);
    pace.start({QStringLiteral("pacingDocument00000001"), QString()}, false, 20);
    QVERIFY(QTest::qWaitFor([&paced] { return paced.count() >= 3; }, 10000));
    QVERIFY(google.exports(QStringLiteral("pollingDocument0000001")) <= polls + 1);
}

QTEST_MAIN(TestGdocSync)
#include "test_gdoc_sync.moc"
