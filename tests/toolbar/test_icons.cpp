/*
 * Renders icons from SVG data and inspects the resulting sizes and pixels. Two tests are table
 * driven: the method ending in _data fills the rows, and the method of the same name runs once per
 * row and reads the columns by name through QFETCH. The others build a QIcon, turn a pixmap of it
 * into a QImage and probe its alpha or colour. The tests share no state and can run in any order.
 */
#include "ui/icons.h"

#include <QDirIterator>
#include <QPainter>
#include <QSvgRenderer>
#include <QtTest>

using namespace qv;

class TestIcons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trim_transparent_data();
    void trim_transparent();
    void create_icon_sizes_data();
    void create_icon_sizes();
    void create_icon_paints_in_requested_colour();
    void tight_icon_fills_its_square();
    void every_embedded_icon_renders();
};

void TestIcons::trim_transparent_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QPoint>>("opaque");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QRect>("expected"); // null: returned unchanged
    // The only non-transparent pixel in this row is the faint one of alpha 5 that the test adds,
    // so there is no content to crop to.
    QTest::newRow("edge: fully transparent is unchanged")
        << QSize(8, 6) << QList<QPoint>{} << 2 << QRect();
    // Margin 2 around (0, 0) would span -2 to 2 on both axes; clipped to the image it is 0 to 2,
    // hence 3 x 3.
    QTest::newRow("edge: single pixel at the corner gives 3 x 3")
        << QSize(10, 10) << QList<QPoint>{{0, 0}} << 2 << QRect(0, 0, 3, 3);
    // The points span x 5 to 9 and y 6 to 8, which is 5 x 3; a margin of 2 on each side gives 9 x
    // 7 starting at (3, 4).
    QTest::newRow("nominal: margin around the content")
        << QSize(20, 20) << QList<QPoint>{{5, 6}, {9, 8}} << 2 << QRect(3, 4, 9, 7);
    QTest::newRow("nominal: margin clipped at the far edges")
        << QSize(10, 10) << QList<QPoint>{{9, 9}} << 3 << QRect(6, 6, 4, 4);
}

void TestIcons::trim_transparent() {
    QFETCH(QSize, size);
    QFETCH(QList<QPoint>, opaque);
    QFETCH(int, margin);
    QFETCH(QRect, expected);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // A barely visible pixel is at the threshold and does not count.
    image.setPixel(size.width() / 2, 0, qRgba(0, 0, 0, 5));
    for (const QPoint& p : opaque) {
        image.setPixel(p, qRgba(255, 0, 0, 255));
    }
    // If the faint pixel counted, it would widen the crop: with content at (9, 9) in the 10 x 10
    // image it sits at (5, 0), and the result would no longer be the 4 x 4 corner.
    const QImage result = qv::trim_transparent(image, 5, margin);
    if (expected.isNull()) {
        QCOMPARE(result, image);
    } else {
        QCOMPARE(result, image.copy(expected));
    }
    QVERIFY(qv::trim_transparent(QImage()).isNull());
}

void TestIcons::create_icon_sizes_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("oversample");
    QTest::addColumn<bool>("tight");
    QTest::newRow("nominal: 16 px") << 16 << 1.0 << false;
    // Oversampling must not show in the icon's size: this row still expects 14 px times the device
    // pixel ratio, not 42.
    QTest::newRow("nominal: oversampled") << 14 << 3.0 << false;
    QTest::newRow("nominal: tight") << 24 << 2.0 << true;
    QTest::newRow("edge: below one oversample counts as one") << 20 << 0.5 << false;
}

void TestIcons::create_icon_sizes() {
    QFETCH(int, size);
    QFETCH(double, oversample);
    QFETCH(bool, tight);
    const QIcon icon =
        create_icon(icon_svg(QStringLiteral("bold")), Qt::black, size, oversample, tight);
    const QList<QSize> sizes = icon.availableSizes();
    QCOMPARE(sizes.size(), 1);
    const double ratio = icon_device_pixel_ratio();
    QCOMPARE(sizes.first(), QSize(qRound(size * ratio), qRound(size * ratio)));
}

void TestIcons::create_icon_paints_in_requested_colour() {
    // The image can have more than 24 pixels a side on a scaled display, so the probe below is a
    // fraction of its size: row 8 of 24, or row 16 of 48.
    const QImage image =
        create_icon(icon_svg(QStringLiteral("indicate_prompt")), QColor(200, 0, 0), 24)
            .pixmap(24, 24)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32);
    // The upper bar is solid: its middle is the requested colour.
    const QColor c = image.pixelColor(image.width() / 2, image.height() * 8 / 24);
    // Alpha needs its own check, because QColor::rgb() reports an opaque value whatever the alpha
    // is.
    QCOMPARE(c.alpha(), 255);
    QCOMPARE(c.rgb(), QColor(200, 0, 0).rgb());
}

void TestIcons::tight_icon_fills_its_square() {
    // The document drawing leaves a border of its view box empty; tight
    // rendering crops it, so the drawing reaches nearer to the edges.
    auto first_visible_column = [](const QIcon& icon) {
        const QImage img = icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32);
        // Columns form the outer loop, so the first hit is the leftmost visible column. Alpha up
        // to 5 is ignored.
        for (int x = 0; x < img.width(); ++x) {
            for (int y = 0; y < img.height(); ++y) {
                if (qAlpha(img.pixel(x, y)) > 5) {
                    return x;
                }
            }
        }
        // A blank image gives its width, which is beyond every real column, so a blank tight icon
        // cannot pass the strict comparison below.
        return img.width();
    };
    const QByteArray svg = icon_svg(QStringLiteral("document"));
    QVERIFY(first_visible_column(create_icon(svg, QColor(), 48, 1, true)) <
            first_visible_column(create_icon(svg, QColor(), 48, 1, false)));
}

void TestIcons::every_embedded_icon_renders() {
    // Has to come before the iteration, which reads the embedded directory.
    ensure_icon_resources();
    int count = 0;
    QDirIterator it(QStringLiteral(":/icons"));
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).completeBaseName();
        const QByteArray svg = icon_svg(name);
        QVERIFY2(QSvgRenderer(svg).isValid(), qPrintable(name));
        const QImage img = create_icon(svg, Qt::black, 16).pixmap(16, 16).toImage();
        // A valid SVG can still draw nothing, so at least one pixel with some alpha is required as
        // well.
        bool visible = false;
        for (int y = 0; y < img.height() && !visible; ++y) {
            for (int x = 0; x < img.width() && !visible; ++x) {
                visible = qAlpha(img.pixel(x, y)) > 0;
            }
        }
        QVERIFY2(visible, qPrintable(name));
        ++count;
    }
    // Without this, an empty or absent directory would skip the loop and the test would pass.
    QVERIFY(count > 0);
}

QTEST_MAIN(TestIcons)
#include "test_icons.moc"
