// Placing the marks of a freshly loaded long script must not lay the whole
// script out at once: the marks on the visible page are placed at once, the
// others as Qt's own step-by-step layout reaches them, and each ends where a
// placement over the fully laid-out script puts it.
#include "bookmarks/bookmark_manager.h"
#include "presidentials/presidential_marker_manager.h"
#include "support/temp_settings.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace qv;

namespace {

QString long_script(int paragraphs) {
    QString html;
    for (int i = 0; i < paragraphs; ++i) {
        html += QStringLiteral("<p>Paragraph %1: the speaker reads <b>these words</b> at an "
                               "even pace, line after line.</p>")
                    .arg(i);
    }
    return html;
}

// One kind of mark: loads marks at the given positions as opening a file
// does (under the manager's hold) and hands back their badges.
struct Kind {
    virtual ~Kind() = default;
    virtual void load(const QList<int>& positions) = 0;
    virtual QList<QWidget*> badges() const = 0;
    virtual void place_all() = 0;
};

struct Bookmarks : Kind {
    BookmarkManager manager;
    explicit Bookmarks(QTextEdit* edit) : manager(edit) {}
    void load(const QList<int>& positions) override {
        BookmarkManager::LabelHold hold(&manager);
        for (int p : positions) {
            manager.create_bookmark_at(p, QStringLiteral("Mark %1").arg(p), true);
        }
    }
    QList<QWidget*> badges() const override {
        QList<QWidget*> out;
        for (const Bookmark& b : manager.bookmarks) {
            out << b.label.data();
        }
        return out;
    }
    void place_all() override { manager.reposition_all_labels(); }
};

struct StandMarkers : Kind {
    PresidentialMarkerManager manager;
    explicit StandMarkers(QTextEdit* edit) : manager(edit) {
        manager.presets.presets.append(manager.presets.create_preset(
            QStringLiteral("Wide"), QMap<int, int>{{1, 12}}, PresetStyle{QString(), "#1E88E5"},
            QStringLiteral("wide")));
    }
    void load(const QList<int>& positions) override {
        PresidentialMarkerManager::LayoutHold hold(&manager);
        for (int p : positions) {
            manager.add_marker_at(p, QStringLiteral("wide"), UndoMode::None);
        }
    }
    QList<QWidget*> badges() const override {
        QList<QWidget*> out;
        for (const PresidentialMarker& m : manager.markers) {
            out << m.widget.data();
        }
        return out;
    }
    void place_all() override { manager.reposition_all_markers(); }
};

bool laid_out(const QTextBlock& block) {
    return block.layout() && block.layout()->lineCount() > 0;
}

} // namespace

class TestMarkPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void long_script_is_not_laid_out_to_place_marks_data();
    void long_script_is_not_laid_out_to_place_marks();
};

void TestMarkPlacement::long_script_is_not_laid_out_to_place_marks_data() {
    QTest::addColumn<bool>("bookmarks");
    QTest::newRow("bookmarks") << true;
    QTest::newRow("stand markers") << false;
}

void TestMarkPlacement::long_script_is_not_laid_out_to_place_marks() {
    QFETCH(bool, bookmarks);
    qvtest::TempSettings settings;
    QTextEdit edit;
    edit.resize(700, 500);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(30);
    edit.document()->setDefaultFont(font);
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    std::unique_ptr<Kind> kind;
    if (bookmarks) {
        kind = std::make_unique<Bookmarks>(&edit);
    } else {
        kind = std::make_unique<StandMarkers>(&edit);
    }

    edit.setHtml(long_script(3000));
    QTextDocument* doc = edit.document();
    const int first = doc->findBlockByNumber(1).position() + 4;
    const int middle = doc->findBlockByNumber(1500).position() + 4;
    const int last = doc->lastBlock().position() + 4;
    kind->load({first, middle, last});

    // Opening placed the visible mark and laid out no further than needed.
    QVERIFY2(!laid_out(doc->lastBlock()), "placing the marks laid out the whole script");
    const QList<QWidget*> badges = kind->badges();
    QCOMPARE(badges.size(), 3);
    QVERIFY(badges.at(0)->isVisible());
    QVERIFY(!badges.at(2)->isVisible());

    // Qt's layout goes on between events; the waiting marks follow it.
    QTRY_VERIFY_WITH_TIMEOUT(laid_out(doc->lastBlock()), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(badges.at(1)->isVisible() && badges.at(2)->isVisible(), 20000);
    QList<QPoint> placed;
    for (QWidget* w : badges) {
        placed << w->pos();
    }
    // A placement over the whole laid-out script puts each where it is.
    doc->documentLayout()->documentSize();
    kind->place_all();
    for (int i = 0; i < badges.size(); ++i) {
        QCOMPARE(badges.at(i)->pos(), placed.at(i));
    }
    // The far marks are far down: their place came from the real layout.
    QVERIFY(placed.at(2).y() > placed.at(1).y());
    QVERIFY(placed.at(1).y() > placed.at(0).y() + 10000);
}

QTEST_MAIN(TestMarkPlacement)
#include "test_mark_placement.moc"
