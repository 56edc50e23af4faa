// Where a watched widget is reported: its centre in its window, followed as
// an enclosing scrolled page moves it, and "out of view" while the page
// has it scrolled away (what the desktop tests read before clicking).
#include "app/log.h"
#include "ui/widget_position_log.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <QtTest>

using namespace qv;

class TestWidgetPositionLog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { set_log_recorder({}); }
    void follows_a_scrolled_page_in_and_out_of_view();

private:
    QStringList reports() const { return lines_.filter(QStringLiteral("[UI] Margin slider")); }
    QStringList lines_;
};

void TestWidgetPositionLog::follows_a_scrolled_page_in_and_out_of_view() {
    set_log_recorder([this](const QString& m) { lines_ << m; });
    QWidget window;
    auto* area = new QScrollArea(&window);
    area->setGeometry(0, 0, 240, 120);
    area->setWidgetResizable(true);
    auto* page = new QWidget;
    page->setMinimumHeight(600);
    auto* column = new QVBoxLayout(page);
    column->addStretch(1);
    // Made on the page, then moved into a row, as the settings page does:
    // the row is one of the widgets that carry it when the page scrolls.
    auto* slider = new QSlider(Qt::Horizontal, page);
    WidgetPositionLog::watch(slider, QStringLiteral("Margin slider"));
    auto* row = new QWidget(page);
    auto* row_layout = new QHBoxLayout(row);
    row_layout->addWidget(slider);
    column->addWidget(row);
    column->addSpacing(20);
    area->setWidget(page);
    window.resize(240, 120);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Below the fold at first.
    QTRY_VERIFY(!reports().isEmpty());
    QCOMPARE(reports().last(), QStringLiteral("[UI] Margin slider out of view"));

    // Scrolled to the end: in view, at its place in the window.
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    const QRegularExpression at(QStringLiteral("^\\[UI\\] Margin slider at (\\d+),(\\d+)$"));
    QTRY_VERIFY2(at.match(reports().last()).hasMatch(), qPrintable(reports().join(" / ")));
    const QRegularExpressionMatch m = at.match(reports().last());
    const QPoint logged(m.captured(1).toInt(), m.captured(2).toInt());
    QCOMPARE(logged, slider->mapTo(&window, slider->rect().center()));
    QVERIFY(area->viewport()->geometry().contains(logged));

    // Back to the top: out of view again.
    area->verticalScrollBar()->setValue(0);
    QTRY_COMPARE(reports().last(), QStringLiteral("[UI] Margin slider out of view"));
}

QTEST_MAIN(TestWidgetPositionLog)
#include "test_widget_position_log.moc"
