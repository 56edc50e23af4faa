// A bookmark's number stays inside its round badge, however many digits.
#include "bookmarks/bookmark_button.h"

#include <QImage>
#include <QtTest>

using namespace qv;

// The badge is drawn into an image and its digits are found by colour, so the check covers the
// real painting and not a computed text size.
class TestBookmarkBadge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void number_stays_inside_the_circle_data();
    void number_stays_inside_the_circle();
};

void TestBookmarkBadge::number_stays_inside_the_circle_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("size");
    QTest::newRow("1") << 1 << 32;
    QTest::newRow("42") << 42 << 32;
    QTest::newRow("198") << 198 << 32;
    QTest::newRow("200, smallest badge") << 200 << BookmarkButton::MIN_SIZE_PX;
}

void TestBookmarkBadge::number_stays_inside_the_circle() {
    QFETCH(int, number);
    QFETCH(int, size);
    BookmarkButton badge(number, nullptr, size, nullptr);
    const QImage image = badge.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // The digits are white; the circle is red with a dark rim, two pixels
    // inside the badge's edges.
    int left = image.width();
    // Both start values lie outside the image, so the first digit pixel replaces them; right
    // staying at -1 means that none was found.
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The red of the circle fails on green and blue, and a blended edge pixel counts only
            // when it is close to white.
            if (c.alpha() > 200 && c.red() > 230 && c.green() > 230 && c.blue() > 230) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    QVERIFY2(right >= 0, "no digits drawn");
    // Two columns stay free on each side: in a 32 px wide image the digits may use x from 2 to 29.
    QVERIFY2(left >= 2 && right <= image.width() - 3,
             qPrintable(QStringLiteral("digits from x=%1 to %2 in a %3 px badge")
                            .arg(left)
                            .arg(right)
                            .arg(image.width())));
}

QTEST_MAIN(TestBookmarkBadge)
#include "test_bookmark_badge.moc"
