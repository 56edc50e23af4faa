#include "app/log.h"
#include "app/settings.h"
#include "documents/document_commands.h"
#include "editor/custom_text_edit.h"
#include "gdoc/connected_chip.h"
#include "gdoc/gdoc_connection.h"
#include "gdoc/gdoc_update_banner.h"
#include "gdoc/google_docs_manager.h"
#include "gdoc/google_oauth_client.h"
#include "main_window/gdoc_wiring.h"
#include "main_window/teleprompter_app.h"
#include "main_window/toolbar.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "scroll/scroll_manager.h"
#include "state/prompt_state.h"
#include "support/google_stand_in.h"
#include "support/temp_settings.h"
#include "text/html_tree.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextList>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace qv;
using qvtest::GoogleStandIn;

namespace {

QString page(const QString& title, const QString& body) {
    // The two-argument arg() fills both places in one pass, so a percent sign and digit inside the
    // title or body would not be taken for a place marker.
    return QStringLiteral("<html><head><title>%1</title><style>.c1{font-weight:700}</style></head>"
                          "<body class=\"doc-content\">%2</body></html>")
        .arg(title, body);
}

// The main window with its Google link pointed at the stand-in and every
// box answered by the test.
struct Program {
    // The lambdas below hold this pointer, so a Program has to stay where it was built.
    explicit Program(GoogleStandIn& google) {
        // The variables are set before the app is built, so that they are in place whenever it
        // reads them. They belong to the whole process, so two Programs alive at once share them.
        qputenv("QUORVELITH_GOOGLE_CLIENT_ID", google.client_id().toUtf8());
        qputenv("QUORVELITH_GOOGLE_AUTH_URI", (google.base_url() + "/o/oauth2/auth").toUtf8());
        qputenv("QUORVELITH_GOOGLE_TOKEN_URI", (google.base_url() + "/token").toUtf8());
        qputenv("QUORVELITH_GOOGLE_DOCS_URL", google.base_url().toUtf8());
        qputenv("QUORVELITH_GOOGLE_DRIVE_URL", google.base_url().toUtf8());
        qputenv("QUORVELITH_GOOGLE_CA_CERTIFICATES", google.ca_file().toUtf8());
        app = std::make_unique<TeleprompterApp>();
        GdocConnection* c = connection();
        // A short poll interval and no debounce let a changed document reach the editor well
        // within the ten seconds the tests allow.
        c->poll_interval_ms = 30;
        gdoc()->manager()->debounce_interval = 0.0;
        gdoc()->oauth()->open_browser = [this](const QUrl& url) {
            browser << url.toString(QUrl::FullyEncoded);
            return true;
        };
        // Title and text are joined to one string, so a test can look for a reason without knowing
        // which part carries it.
        c->dialogs.warn = [this](const QString& title, const QString& text) {
            warnings << title + QStringLiteral(": ") + text;
        };
        // The answer is given inside the call, and answer_yes is read only then, so a test can
        // still change it after building the Program.
        c->dialogs.ask_yes_no = [this](const QString& title, const QString&,
                                       std::function<void(bool)> answer) {
            questions << title;
            answer(answer_yes);
        };
        // An empty link answers like a user who gave no document. Otherwise the link goes through
        // the same parse_doc_link that the program offers, and may come back as no value too.
        c->dialogs.ask_link = [this](std::function<void(std::optional<DocRef>, bool)> answer) {
            answer(link.isEmpty() ? std::nullopt : parse_doc_link(link), false);
        };
        // Without an on_restricted handler the sign-in is declined. A handler may run the event
        // loop itself, as the sign-in test does, so the attempt stays open until it returns.
        c->dialogs.restricted = [this](std::function<void(bool)> answer) {
            ++restricted_shown;
            answer(on_restricted ? on_restricted() : false);
        };
    }

    GdocWiring* gdoc() const { return app->gdoc(); }
    GdocConnection* connection() const { return gdoc()->connection(); }
    QString editor_text() const { return app->html_edit()->toPlainText(); }
    QString prompt_text() const { return app->prompt_window()->current_edit->toPlainText(); }

    // Clicks the connect button and waits until the attempt has ended.
    bool connect_link(const QString& url) {
        // The link has to be stored before the click, as ask_link reads it when the program asks.
        link = url;
        QSignalSpy finished(connection(), &GdocConnection::connect_finished);
        app->toolbar()->connect_button->click();
        // wait() returns true only for a signal that comes while it waits, so the attempt has to
        // end from the event loop and not within click(). The result is false both for an attempt
        // that failed and for one that did not end in 20 seconds.
        return finished.wait(20000) && finished.last().at(0).toBool();
    }

    std::unique_ptr<TeleprompterApp> app;
    QString link;
    bool answer_yes = true;
    QStringList warnings, questions, browser;
    int restricted_shown = 0;
    std::function<bool()> on_restricted;
};

QString link_for(const QString& id) {
    return QStringLiteral("https://docs.google.com/document/d/%1/edit").arg(id);
}

} // namespace

// Qt Test runs the private slots in order. A slot whose name ends in _data only fills the table
// for the slot of the same name, which then runs once for each row.
class TestGdocConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void connect_public_document();
    void complex_formatting_answered_no_leaves_editor_alone();
    void restricted_document_signs_in_and_names_itself_from_drive();
    void chip_names_data();
    void chip_names();
    void live_change_waits_for_the_prompt_to_stop();
    void banner_ok_hides_until_a_different_change();
    void disconnect_keeps_an_editable_script();
    void missing_document_leaves_program_disconnected();
    void replacing_the_script_ends_the_link();
    void nested_paragraph_export_connects();
    void broken_poll_keeps_the_script_data();
    void broken_poll_keeps_the_script();
    void broken_export_does_not_connect_data();
    void broken_export_does_not_connect();

private:
    // One server for the whole run: documents stay in it from test to test, and set_doc under a
    // known id replaces the earlier one.
    std::unique_ptr<GoogleStandIn> google_;
    // Held as a member so that it lasts through all the tests and not just through initTestCase.
    std::unique_ptr<qvtest::TempSettings> settings_;
};

void TestGdocConnection::initTestCase() {
    google_ = std::make_unique<GoogleStandIn>();
    QVERIFY2(google_->ok(), qPrintable(google_->error()));
    settings_ = std::make_unique<qvtest::TempSettings>();
}

// Runs after each test function and after each row of a table, so a token mode set by one cannot
// reach the next.
void TestGdocConnection::cleanup() {
    google_->set_token_mode(GoogleStandIn::TokenMode::Normal);
}

void TestGdocConnection::connect_public_document() {
    GoogleStandIn::Doc d;
    // The list is flat and there is no heading, so the document has to connect without the
    // question about complex formatting.
    d.html = page(QStringLiteral("Morning Show - Google Docs"),
                  QStringLiteral("<p><span>Good morning, everyone.</span></p>"
                                 "<ul><li><span>First story</span></li></ul>"));
    google_->set_doc(QStringLiteral("publicShow000000000001"), d);
    Program p(*google_);
    QVERIFY(p.connect_link(link_for(QStringLiteral("publicShow000000000001"))));
    QVERIFY(p.app->state()->connected());
    QVERIFY(p.editor_text().contains(QLatin1String("Good morning, everyone.")));
    // toPlainText() does not include markers that Qt draws for a list. Finding the bullet here
    // shows that it was written into the text of the item.
    QVERIFY(p.editor_text().contains(QStringLiteral("\u2022 First story")));
    QVERIFY(p.app->html_edit()->isReadOnly());
    // The ending " - Google Docs" of the page title is dropped before the name is shown or stored.
    QCOMPARE(p.connection()->connected_status_text(), QStringLiteral("Morning Show"));
    QCOMPARE(p.app->toolbar()->doc_chip_label->text(), QStringLiteral("Morning Show"));
    QVERIFY(!p.app->toolbar()->doc_chip->isHidden());
    QVERIFY(p.app->toolbar()->connect_button->isHidden());
    QVERIFY(!p.app->toolbar()->disconnect_button->isHidden());
    QCOMPARE(app_settings()->value(QStringLiteral("connection/connected_to_target")).toString(),
             QStringLiteral("Morning Show"));
    QVERIFY(p.app->scroll_manager()->is_connected());
    // The prompt window gets its text later than the editor, so it needs a wait although
    // connecting has already ended.
    QVERIFY(QTest::qWaitFor(
        [&p] { return p.prompt_text().contains(QLatin1String("Good morning, everyone.")); },
        10000));
    // A public document needs neither a question nor a sign-in.
    QVERIFY(p.questions.isEmpty());
    QVERIFY(p.browser.isEmpty());
    QVERIFY(p.gdoc()->manager()->syncing());
}

// One heading is enough to bring up the question. Answering no must end the attempt as failed and
// leave the editor text, its write access and the toolbar as they were.
void TestGdocConnection::complex_formatting_answered_no_leaves_editor_alone() {
    GoogleStandIn::Doc d;
    d.html = page(QStringLiteral("Headed"), QStringLiteral("<h1>Title</h1><p>Body</p>"));
    google_->set_doc(QStringLiteral("headedDocument00000001"), d);
    Program p(*google_);
    const QString before = p.editor_text();
    p.answer_yes = false;
    QVERIFY(!p.connect_link(link_for(QStringLiteral("headedDocument00000001"))));
    QCOMPARE(p.questions, QStringList{QStringLiteral("Complex Formatting Detected")});
    QCOMPARE(p.editor_text(), before);
    QVERIFY(!p.app->state()->connected());
    QVERIFY(!p.app->html_edit()->isReadOnly());
    QVERIFY(p.app->toolbar()->doc_chip->isHidden());
}

void TestGdocConnection::restricted_document_signs_in_and_names_itself_from_drive() {
    GoogleStandIn::Doc d;
    // The title is the placeholder for an unnamed document, so the only usable name is the one
    // that Drive gives.
    d.html = page(QStringLiteral("Untitled document - Google Docs"),
                  QStringLiteral("<p>Private rundown</p>"));
    d.is_public = false;
    d.drive_name = QStringLiteral("Late Rundown");
    google_->set_doc(QStringLiteral("restrictedShow00000001"), d);
    Program p(*google_);
    // The user presses "Sign in" in the dialog and finishes in the browser.
    p.on_restricted = [this, &p] {
        bool done = false;
        QString error;
        // The login reports through a callback, which sets the local variables that the wait below
        // watches.
        p.gdoc()->oauth()->interactive_login([&](const QString& e) {
            error = e;
            done = true;
        });
        std::atomic<int> status{0};
        // The browser's part runs on its own thread, because the main thread has to keep its event
        // loop going to finish the sign-in. The login must have passed an address to open_browser
        // by then, as last() needs a list that is not empty.
        std::thread browser([&] { status = google_->play_browser(p.browser.last()); });
        const bool ok = QTest::qWaitFor([&done] { return done; }, 20000);
        // Joining comes before status is read and before the lambda returns: the thread writes to
        // this local variable, and destroying a std::thread that was not joined ends the process.
        browser.join();
        return ok && error.isEmpty() && status == 200;
    };
    QVERIFY(p.connect_link(link_for(QStringLiteral("restrictedShow00000001"))));
    QCOMPARE(p.restricted_shown, 1);
    QVERIFY(p.connection()->current_doc_requires_auth());
    QVERIFY(p.editor_text().contains(QLatin1String("Private rundown")));
    // The name from Drive may come after the connection itself has been reported, so it is waited
    // for.
    QVERIFY(QTest::qWaitFor(
        [&p] { return p.connection()->connected_status_text() == QLatin1String("Late Rundown"); },
        10000));
    // The signed-in poll follows changes of the private document.
    google_->set_doc_html(QStringLiteral("restrictedShow00000001"),
                          page(QStringLiteral("x"), QStringLiteral("<p>Private rundown v2</p>")));
    QVERIFY(QTest::qWaitFor(
        [&p] { return p.editor_text().contains(QLatin1String("Private rundown v2")); }, 10000));
    // Still one browser visit after the polls: they reuse the sign-in and do not ask the user
    // again.
    QCOMPARE(p.browser.size(), 1);
}

void TestGdocConnection::chip_names_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("tooltip");
    // With a placeholder title and no sign-in there is no name to show, so label and tooltip fall
    // back to a fixed text. This title has an en dash before "Google Docs" where the other rows
    // use a hyphen.
    QTest::newRow("placeholder title, not signed in") << "Untitled document \u2013 Google Docs"
                                                      << "connected to google doc"
                                                      << "connected to google doc";
    // Without its ending the name has 29 characters. The label keeps the first 24, which end with
    // the space after "Show", and adds the ellipsis; the tooltip keeps the whole name.
    QTest::newRow("thirty characters are cut to 24 and an ellipsis")
        << "A Thirty Character Show Title - Google Docs"
        << "A Thirty Character Show \u2026"
        << "A Thirty Character Show Title";
    // Cutting 25 characters to 24 and an ellipsis would give 25 again, so a name of this length is
    // shown whole.
    QTest::newRow("twenty-five characters stay whole") << "Exactly twenty-five chars"
                                                       << "Exactly twenty-five chars"
                                                       << "Exactly twenty-five chars";
}

void TestGdocConnection::chip_names() {
    QFETCH(QString, title);
    QFETCH(QString, label);
    QFETCH(QString, tooltip);
    GoogleStandIn::Doc d;
    d.html = page(title, QStringLiteral("<p>x</p>"));
    // The rows share one id, and each row replaces the document that the row before it left there.
    google_->set_doc(QStringLiteral("namedDocument000000001"), d);
    Program p(*google_);
    QVERIFY(p.connect_link(link_for(QStringLiteral("namedDocument000000001"))));
    QCOMPARE(p.app->toolbar()->doc_chip_label->text(), label);
    QCOMPARE(p.app->toolbar()->doc_chip->toolTip(), tooltip);
}

void TestGdocConnection::live_change_waits_for_the_prompt_to_stop() {
    const QString id = QStringLiteral("liveDocument0000000001");
    GoogleStandIn::Doc d;
    d.html = page(QStringLiteral("Live"), QStringLiteral("<p class=\"c2\">Version one</p>"));
    google_->set_doc(id, d);
    Program p(*google_);
    QVERIFY(p.connect_link(link_for(id)));
    QFrame* banner = p.app->google_doc_update_banner();
    QVERIFY(banner->isHidden());

    // Any speed above zero will do: while the prompt moves, a change must not replace the text
    // under the speaker.
    p.app->scroll_manager()->set_speed(0.5, QStringLiteral("test"));
    QVERIFY(p.app->is_prompt_scrolling_active());
    // Only a class name changes: nothing the talent sees.
    google_->set_doc_html(
        id, page(QStringLiteral("Live"), QStringLiteral("<p class=\"c9\">Version one</p>")));
    // Waiting until the new class name has arrived makes the next check mean something. Without it
    // the banner could be hidden just because no poll had happened yet.
    QVERIFY(QTest::qWaitFor(
        [&p] { return p.gdoc()->manager()->current_raw_html().contains(QLatin1String("c9")); },
        10000));
    QVERIFY(banner->isHidden());

    // Now a word differs, so the banner has to appear. The editor keeps the old version and the
    // manager holds the new one as pending.
    google_->set_doc_html(id, page(QStringLiteral("Live"), QStringLiteral("<p>Version two</p>")));
    QVERIFY(QTest::qWaitFor([banner] { return !banner->isHidden(); }, 10000));
    QVERIFY(p.editor_text().contains(QLatin1String("Version one")));
    QVERIFY(p.gdoc()->manager()->has_pending_update());

    // Stopping is what lets the held change through: first into the editor, with the banner gone,
    // and then into the prompt.
    p.app->scroll_manager()->stop_scrolling(QStringLiteral("test"));
    QVERIFY(QTest::qWaitFor([&p] { return p.editor_text().contains(QLatin1String("Version two")); },
                            10000));
    QVERIFY(banner->isHidden());
    QVERIFY(QTest::qWaitFor([&p] { return p.prompt_text().contains(QLatin1String("Version two")); },
                            10000));
}

void TestGdocConnection::banner_ok_hides_until_a_different_change() {
    const QString id = QStringLiteral("bannerDocument00000001");
    GoogleStandIn::Doc d;
    d.html = page(QStringLiteral("Banner"), QStringLiteral("<p>One</p>"));
    google_->set_doc(id, d);
    Program p(*google_);
    QVERIFY(p.connect_link(link_for(id)));
    QFrame* banner = p.app->google_doc_update_banner();
    // The prompt keeps moving until the end of this test, so changes are held back throughout and
    // the banner is the only sign of them.
    p.app->scroll_manager()->set_speed(0.5, QStringLiteral("test"));
    google_->set_doc_html(id, page(QStringLiteral("Banner"), QStringLiteral("<p>Two</p>")));
    QVERIFY(QTest::qWaitFor([banner] { return !banner->isHidden(); }, 10000));
    // findChild() without a name returns the first push button it finds, so this relies on the
    // banner's OK button being that one.
    banner->findChild<QPushButton*>()->click();
    QVERIFY(banner->isHidden());
    // Two more polls of the same change keep it hidden.
    const int polls = google_->exports(id);
    QVERIFY(
        QTest::qWaitFor([this, &id, polls] { return google_->exports(id) >= polls + 2; }, 10000));
    QVERIFY(banner->isHidden());
    // OK only hides the banner. The change is still waiting to be applied.
    QVERIFY(p.gdoc()->banner()->pending());
    // "Three" differs from the change that was dismissed, so the banner comes back although the
    // prompt has not stopped in between.
    google_->set_doc_html(id, page(QStringLiteral("Banner"), QStringLiteral("<p>Three</p>")));
    QVERIFY(QTest::qWaitFor([banner] { return !banner->isHidden(); }, 10000));
    // Disconnecting drops the held change and the banner.
    p.app->toolbar()->disconnect_button->click();
    QVERIFY(banner->isHidden());
    QVERIFY(!p.gdoc()->manager()->has_pending_update());
    p.app->scroll_manager()->stop_scrolling(QStringLiteral("test"));
}

void TestGdocConnection::disconnect_keeps_an_editable_script() {
    const QString id = QStringLiteral("listDocument0000000001");
    GoogleStandIn::Doc d;
    d.html = page(QStringLiteral("Lists"),
                  QStringLiteral("<ol><li><span>Open</span></li><li><span>Close</span></li></ol>"));
    google_->set_doc(id, d);
    Program p(*google_);
    QVERIFY(p.connect_link(link_for(id)));
    // The link ends but the script stays: the text must still be there, and the user must be able
    // to edit it.
    p.app->toolbar()->disconnect_button->click();
    QVERIFY(!p.app->state()->connected());
    QVERIFY(!p.app->html_edit()->isReadOnly());
    QVERIFY(!p.app->scroll_manager()->is_connected());
    QVERIFY(p.app->toolbar()->doc_chip->isHidden());
    QVERIFY(!p.app->toolbar()->connect_button->isHidden());
    QVERIFY(!p.gdoc()->manager()->syncing());
    // A removed key and a stored empty text both read as an empty string, so either way of
    // forgetting the name passes.
    QCOMPARE(app_settings()->value(QStringLiteral("connection/connected_to_target")).toString(),
             QString());
    // The numbers are searched for as whole lines, so "1. Open" has to be real text at the start
    // of its paragraph.
    const QStringList lines = p.editor_text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.contains(QStringLiteral("1. Open")), qPrintable(p.editor_text()));
    QVERIFY2(lines.contains(QStringLiteral("2. Close")), qPrintable(p.editor_text()));
    // No Qt list is left to draw a second marker.
    for (QTextBlock b = p.app->html_edit()->document()->begin(); b.isValid(); b = b.next()) {
        QVERIFY(!b.textList());
    }
    // Typing into the widget checks that the script accepts input, beyond the read-only flag
    // tested above.
    QTest::keyClicks(p.app->html_edit(), QStringLiteral("typed"));
    QVERIFY(p.editor_text().contains(QLatin1String("typed")));
}

void TestGdocConnection::missing_document_leaves_program_disconnected() {
    Program p(*google_);
    // No document was stored under this id. The attempt fails without a warning box, unlike a
    // damaged export, which brings up one.
    QVERIFY(!p.connect_link(link_for(QStringLiteral("noSuchDocument00000001"))));
    QVERIFY(!p.app->state()->connected());
    QVERIFY(p.warnings.isEmpty());
    QVERIFY(!p.connection()->current_doc());
}

void TestGdocConnection::replacing_the_script_ends_the_link() {
    const QString id = QStringLiteral("replacedDocument000001");
    GoogleStandIn::Doc d;
    d.html = page(QStringLiteral("Replaced"), QStringLiteral("<p>Linked words</p>"));
    google_->set_doc(id, d);
    Program p(*google_);
    QVERIFY(p.connect_link(link_for(id)));
    // Clearing the document counts as replacing the script, so the link ends without a click on
    // the disconnect button.
    p.app->document_commands()->clear_document();
    QVERIFY(!p.app->state()->connected());
    QVERIFY(!p.gdoc()->manager()->syncing());
    QVERIFY(!p.app->html_edit()->isReadOnly());
    QVERIFY(p.app->toolbar()->doc_chip->isHidden());
    // A later change of the document does not reach the new script.
    const int polls = google_->exports(id);
    google_->set_doc_html(id, page(QStringLiteral("Replaced"), QStringLiteral("<p>Changed</p>")));
    GoogleStandIn::Doc pace = d;
    google_->set_doc(QStringLiteral("paceDocument0000000001"), pace);
    // The second Program serves as a clock. It polls at the same interval, so by the time its
    // document has been fetched four times, a first Program that was still polling would have
    // fetched its own several times too.
    Program other(*google_);
    QVERIFY(other.connect_link(link_for(QStringLiteral("paceDocument0000000001"))));
    QVERIFY(QTest::qWaitFor(
        [this] { return google_->exports(QStringLiteral("paceDocument0000000001")) >= 4; }, 10000));
    // One more fetch is allowed, because a request may already have been on its way when the link
    // ended. With 3 counted before, 4 passes and 5 fails.
    QVERIFY(google_->exports(id) <= polls + 1);
    QVERIFY(!p.editor_text().contains(QLatin1String("Changed")));
}

// The parser nests a prefixed "a:p" inside an open paragraph; emptying the
// outer one used to leave the normaliser walking the freed inner one.
void TestGdocConnection::nested_paragraph_export_connects() {
    const QString id = QStringLiteral("nestedParagraphs000001");
    GoogleStandIn::Doc d;
    d.html = QStringLiteral("<html><body><p><a:p></body></html>");
    google_->set_doc(id, d);
    Program p(*google_);
    QVERIFY(p.connect_link(link_for(id)));
    // An emptied paragraph holds a no-break space, which trimmed() takes away.
    QVERIFY(p.editor_text().trimmed().isEmpty());
    // The same kind of nesting now comes in by a poll, one level deeper. The closing paragraph
    // with words gives the test something to wait for.
    google_->set_doc_html(
        id,
        QStringLiteral("<html><body><p><a:p><a:p></a:p></a:p></p><p>Cue two</p></body></html>"));
    QVERIFY(QTest::qWaitFor([&p] { return p.editor_text().contains(QLatin1String("Cue two")); },
                            10000));
}

namespace {

using Answer = GoogleStandIn::Doc::Answer;

// A page whose first half already carries the new words, so a page cut in
// the middle would show them.
QString long_version_two() {
    QString body = QStringLiteral("<p>Version two</p>");
    for (int i = 0; i < 200; ++i) {
        body += QStringLiteral("<p>Line %1 of the new rundown</p>").arg(i);
    }
    return page(QStringLiteral("Broken"), body);
}

QString over_ten_megabytes() {
    const QString line = QStringLiteral("<p>Version two, a long line of a very long rundown.</p>");
    // The line has 55 characters, so 10485760 / 55 gives 190650 after rounding down, which falls
    // 10 bytes short. The one extra copy brings the lines to 10485805 bytes, over the limit even
    // before page() adds its frame.
    return page(QStringLiteral("Broken"), line.repeated(10 * 1024 * 1024 / line.size() + 1));
}

} // namespace

void TestGdocConnection::broken_poll_keeps_the_script_data() {
    // An enum value travels through the table as an int, which needs no registration as a meta
    // type, and the test casts it back.
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("reason");
    QTest::newRow("robustness: cut off mid-body")
        << int(Answer::CutShort) << long_version_two() << "cut short";
    QTest::newRow("robustness: wrong content type")
        << int(Answer::WrongType) << long_version_two() << "application/octet-stream";
    QTest::newRow("robustness: random bytes")
        << int(Answer::Garbage) << long_version_two() << "not a document";
    QTest::newRow("robustness: no bytes") << int(Answer::NoBytes) << long_version_two() << "empty";
    // This page is whole and well formed but has no words. It is refused here, where the script
    // shown has words to lose, while nested_paragraph_export_connects connects to a page without
    // any.
    QTest::newRow("robustness: a page without text")
        << int(Answer::Whole) << page(QStringLiteral("Broken"), QStringLiteral("<p> </p><p></p>"))
        << "without any text";
    QTest::newRow("robustness: not HTML")
        << int(Answer::Whole) << QStringLiteral("Version two, plain words") << "no HTML";
    QTest::newRow("robustness: over 10 MB")
        << int(Answer::Whole) << over_ten_megabytes() << "larger than 10 MB";
}

// A broken answer while connected leaves the shown script alone, says why in
// the chip's tooltip and the log, and the next good poll applies again.
void TestGdocConnection::broken_poll_keeps_the_script() {
    QFETCH(int, answer);
    QFETCH(QString, html);
    QFETCH(QString, reason);
    const QString id = QStringLiteral("brokenPollDocument0001");
    GoogleStandIn::Doc d;
    d.html = page(QStringLiteral("Broken"), QStringLiteral("<p>Version one</p>"));
    google_->set_doc(id, d);
    Program p(*google_);
    QVERIFY(p.connect_link(link_for(id)));
    QVERIFY(p.editor_text().contains(QLatin1String("Version one")));
    QStringList lines;
    // The recorder writes into a local list, so it must not stay installed after this function.
    set_log_recorder([&lines](const QString& m) { lines << m; });
    // The copy keeps the other fields of the document and changes only its text and the way it is
    // served.
    GoogleStandIn::Doc broken = d;
    broken.html = html;
    broken.answer = static_cast<Answer>(answer);
    google_->set_doc(id, broken);
    QFrame* chip = p.app->toolbar()->doc_chip;
    QVERIFY(QTest::qWaitFor(
        [chip] { return chip->toolTip().contains(QLatin1String("The last update failed")); },
        10000));
    QVERIFY2(chip->toolTip().contains(reason), qPrintable(chip->toolTip()));
    // "Broken" is the title of the document and not a state. The name must stay in front of the
    // failure note.
    QVERIFY(chip->toolTip().startsWith(QLatin1String("Broken")));
    // More polls of the broken answer change nothing.
    const int polls = google_->exports(id);
    QVERIFY(
        QTest::qWaitFor([this, &id, polls] { return google_->exports(id) >= polls + 2; }, 10000));
    // The whole text is compared, so that even a part of the new page added to the old script
    // would fail the test.
    QVERIFY2(p.editor_text().trimmed() == QLatin1String("Version one"),
             qPrintable(p.editor_text()));
    QVERIFY(p.app->state()->connected());
    bool logged = false;
    for (const QString& l : lines) {
        // Both parts must stand in the same log line; a reason logged elsewhere does not count.
        logged =
            logged || (l.contains(QLatin1String("update failed, keeping the current script")) &&
                       l.contains(reason));
    }
    // The recorder comes out before the check, because a failing QVERIFY leaves the function at
    // once.
    set_log_recorder(nullptr);
    QVERIFY(logged);

    google_->set_doc_html(id, long_version_two());
    // Copying from the first document brings back its answer mode as well as giving it new text,
    // so the next poll gets a whole page.
    GoogleStandIn::Doc fixed = d;
    fixed.html = long_version_two();
    google_->set_doc(id, fixed);
    QVERIFY(QTest::qWaitFor(
        [&p] { return p.editor_text().contains(QLatin1String("Line 199 of the new rundown")); },
        10000));
    // Comparing the whole tooltip shows that the failure note is gone after a good poll.
    QVERIFY(QTest::qWaitFor([chip] { return chip->toolTip() == QLatin1String("Broken"); }, 10000));
}

void TestGdocConnection::broken_export_does_not_connect_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("reason");
    QTest::newRow("robustness: cut off mid-body") << int(Answer::CutShort) << "cut short";
    QTest::newRow("robustness: wrong content type")
        << int(Answer::WrongType) << "application/octet-stream";
    QTest::newRow("robustness: random bytes") << int(Answer::Garbage) << "not a document";
    QTest::newRow("robustness: no bytes") << int(Answer::NoBytes) << "empty";
    QTest::newRow("robustness: over 10 MB") << int(Answer::Whole) << "larger than 10 MB";
}

void TestGdocConnection::broken_export_does_not_connect() {
    QFETCH(int, answer);
    QFETCH(QString, reason);
    const QString id = QStringLiteral("brokenExportDocument01");
    GoogleStandIn::Doc d;
    // The only row with a whole answer is the oversized one, so this mode picks the big page. The
    // other rows take a normal page that the answer mode spoils.
    d.html = answer == int(Answer::Whole) ? over_ten_megabytes() : long_version_two();
    d.answer = static_cast<Answer>(answer);
    google_->set_doc(id, d);
    Program p(*google_);
    const QString before = p.editor_text();
    QVERIFY(!p.connect_link(link_for(id)));
    QVERIFY(!p.app->state()->connected());
    QCOMPARE(p.editor_text(), before);
    // A failed connection is told in a warning box, exactly once, while a failed poll goes to the
    // tooltip and the log.
    QCOMPARE(p.warnings.size(), 1);
    QVERIFY2(p.warnings.first().contains(reason), qPrintable(p.warnings.first()));
}

// The main window needs a QApplication, which this macro creates. The moc file is included below
// because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestGdocConnection)
#include "test_gdoc_connection.moc"
