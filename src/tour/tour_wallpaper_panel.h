#pragma once

#include <QImage>
#include <QWidget>

namespace qv {

// The rounded, softly patterned panel behind the card's title and text.
class TourWallpaperPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int TILE_SIZE = 64;
    static constexpr int RADIUS = 12;

    explicit TourWallpaperPanel(QWidget* parent = nullptr);

    // The 64 x 64 pattern of dots and diagonal lines, built once per process.
    static const QImage& tile();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv
