#pragma once

#include "views/momentum_scroll_text_edit.h"

#include <QHash>
#include <QPixmap>

#include <memory>

namespace qv {

class PromptWindow;

// One of the prompt window's two views: read-only, never focused, without
// visible scrollbars, transparent over the window's background. It paints the
// eyeline indicator and, while the prompt is on the external monitor, draws
// itself flipped for the glass.
class NonScrollableTextEdit : public MomentumScrollTextEdit {
    Q_OBJECT
public:
    explicit NonScrollableTextEdit(PromptWindow* window, QWidget* parent = nullptr);

    // Shows `doc` instead of the current document, which is deleted. The new
    // one takes over the current one's document-wide settings (default font,
    // style sheet, margins, text options) and keeps no undo history.
    void adopt_document(std::unique_ptr<QTextDocument> doc);

    // The flips in force now: only on the external monitor.
    bool flip_vertical() const;
    bool flip_horizontal() const;

    // Rendered strips of the document are kept between paints, so a scroll
    // step blits them instead of drawing large glyphs again. Any change of
    // the document, its layout, the width or the palette drops them.
    static constexpr int TILE_HEIGHT = 256;
    void invalidate_tiles();
    // While held, changes of the document keep the strips; the holder then
    // drops those from the first changed line down (invalidate_tiles_below).
    void hold_tiles(bool hold) { tiles_held_ = hold; }
    void invalidate_tiles_below(int document_y);
    int cached_tile_count() const { return tiles_.size(); }

    // Room below the document's end, in pixels, added to the vertical scroll
    // range: the end of the script can scroll up to the reading line without
    // a change of the document (a frame format change lays out the whole
    // script again, and Qt's relayout of a very tall document never ends).
    void set_end_room(int pixels);
    int end_room() const { return end_room_; }
    // The scroll maximum the document alone gives (may be negative).
    int document_scroll_limit() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void watch_document();
    void apply_flip(QPainter& painter) const;
    void draw_indicator(QPainter& painter) const;
    bool paint_flipped();
    // Draws the document's visible part scrolled by (sx, sy), turned as the
    // flips in force say; the painter is in the viewport's own coordinates.
    void draw_document(QPainter& painter, int sx, int sy);
    const QPixmap& tile(int index);
    PromptWindow* window_;
    QHash<int, QPixmap> tiles_;
    int tiles_width_ = -1;
    qreal tiles_dpr_ = 0.0;
    // The strips are kept already turned for the flips they were drawn with.
    bool tiles_flip_horizontal_ = false;
    bool tiles_flip_vertical_ = false;
    bool tiles_held_ = false;
    void extend_scroll_range();
    int end_room_ = 0;
    bool extending_range_ = false;
};

} // namespace qv
