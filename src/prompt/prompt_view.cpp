/*
 * Paints a document as horizontal strips kept as pixmaps and forwards mouse events to the window
 * first. A paint goes from paintEvent to draw_document, which asks tile for each strip the view
 * touches, and then puts the eyeline indicator on top. Signals from the document and its layout
 * empty the strip cache, so a replaced document has to be wired up again. The vertical scroll
 * range is the document's own range plus the end room, put back each time the text edit resets it.
 * Strips are stored already turned for the flips, while the indicator is turned by a painter
 * transform.
 */
#include "prompt/prompt_view.h"

#include "prompt/eyeline_geometry.h"
#include "prompt/prompt_window.h"
#include "prompt/resizable_rect.h"
#include "state/prompt_state.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace qv {

NonScrollableTextEdit::NonScrollableTextEdit(PromptWindow* window, QWidget* parent)
    : MomentumScrollTextEdit(parent), window_(window) {
    watch_document();
    // The text edit sets the range from the document's size whenever it
    // changes; the end room goes on top of it.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int) { extend_scroll_range(); });
}

// The result stays negative for a short document: 200 pixels of text in a 600 pixel view gives
// -400, and 900.2 pixels gives 301 after rounding up.
int NonScrollableTextEdit::document_scroll_limit() const {
    const qreal height = document()->documentLayout()->documentSize().height();
    return int(std::ceil(height)) - viewport()->height();
}

void NonScrollableTextEdit::set_end_room(int pixels) {
    end_room_ = std::max(0, pixels);
    extend_scroll_range();
}

void NonScrollableTextEdit::extend_scroll_range() {
    // setRange emits rangeChanged, which the constructor connects to this method; the flag stops
    // that inner call.
    if (extending_range_) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    // A negative limit uses up part of the room first: a limit of -400 with 500 pixels of room
    // gives a maximum of 100.
    const int wanted = std::max(0, document_scroll_limit() + end_room_);
    if (bar->maximum() != wanted) {
        extending_range_ = true;
        bar->setRange(0, wanted);
        extending_range_ = false;
    }
}

// Both connections belong to the current document and its layout, so they must be made again after
// each setDocument.
void NonScrollableTextEdit::watch_document() {
    connect(document(), &QTextDocument::contentsChanged, this,
            &NonScrollableTextEdit::invalidate_tiles);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            [this](const QRectF&) { invalidate_tiles(); });
}

void NonScrollableTextEdit::adopt_document(std::unique_ptr<QTextDocument> doc) {
    QTextDocument* old = document();
    // The settings go in before the view takes the document, because a font or margin set later
    // would change a layout already made.
    doc->setDefaultFont(old->defaultFont());
    doc->setDefaultStyleSheet(old->defaultStyleSheet());
    doc->setDocumentMargin(old->documentMargin());
    doc->setIndentWidth(old->indentWidth());
    doc->setDefaultTextOption(old->defaultTextOption());
    doc->setUseDesignMetrics(old->useDesignMetrics());
    doc->setUndoRedoEnabled(false);
    disconnect(old, nullptr, this, nullptr);
    disconnect(old->documentLayout(), nullptr, this, nullptr);
    QTextDocument* adopted = doc.release();
    // The parent doubles as the ownership mark: the next call finds this view as parent and knows
    // it has to delete the document itself.
    adopted->setParent(this);
    // The text control deletes a document it made itself; one adopted
    // earlier belongs to this view.
    const bool owned = old->parent() == this;
    setDocument(adopted);
    // A document made by the text control may already be gone here, which is why ownership was
    // read before setDocument.
    if (owned) {
        delete old;
    }
    watch_document();
    invalidate_tiles();
}

void NonScrollableTextEdit::invalidate_tiles() {
    if (!tiles_held_) {
        tiles_.clear();
    }
}

void NonScrollableTextEdit::invalidate_tiles_below(int document_y) {
    // Strips are whole units: for y 600 the first one dropped is 600 / 256 = 2, and strips 0 and 1
    // stay. A negative y drops them all.
    const int first = std::max(0, document_y) / TILE_HEIGHT;
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        it = it.key() >= first ? tiles_.erase(it) : std::next(it);
    }
}

void NonScrollableTextEdit::resizeEvent(QResizeEvent* event) {
    invalidate_tiles();
    MomentumScrollTextEdit::resizeEvent(event);
}

void NonScrollableTextEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange ||
        event->type() == QEvent::StyleChange) {
        invalidate_tiles();
    }
    MomentumScrollTextEdit::changeEvent(event);
}

// Returns a strip from the cache, drawing it on first use. The reference points into the hash, so
// it should be used before the cache changes again.
const QPixmap& NonScrollableTextEdit::tile(int index) {
    auto it = tiles_.find(index);
    if (it != tiles_.end()) {
        return *it;
    }
    const int width = viewport()->width();
    // The pixmap is sized in device pixels but painted in logical ones: a width of 800 at a ratio
    // of 2 makes 1600 by 512 pixels.
    QPixmap pm(QSize(width, TILE_HEIGHT) * tiles_dpr_);
    pm.setDevicePixelRatio(tiles_dpr_);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    const int top = index * TILE_HEIGHT;
    // Moves the strip's top to the pixmap's edge, so strip 3 brings document y 768 to 0. From here
    // on the clip is in document coordinates.
    p.translate(0, -top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, top, width, TILE_HEIGHT);
    context.palette = palette();
    p.setClipRect(context.clip);
    document()->documentLayout()->draw(&p, context);
    // Painting has to end before the pixmap is read back for turning.
    p.end();
    if (tiles_flip_horizontal_ || tiles_flip_vertical_) {
        // Turned once here, so each paint is a plain blit: a pixmap drawn
        // through a mirroring transform takes the raster engine's slow
        // transformed path on every scroll step.
        QImage turned = pm.toImage().mirrored(tiles_flip_horizontal_, tiles_flip_vertical_);
        turned.setDevicePixelRatio(tiles_dpr_);
        pm = QPixmap::fromImage(std::move(turned));
    }
    return *tiles_.insert(index, pm);
}

void NonScrollableTextEdit::draw_document(QPainter& painter, int sx, int sy) {
    const int width = viewport()->width();
    const int height = viewport()->height();
    const qreal dpr = viewport()->devicePixelRatioF();
    const bool flip_h = flip_horizontal();
    const bool flip_v = flip_vertical();
    // These four values are what a cached strip depends on besides the document and palette; a
    // change in one makes the whole cache stale.
    if (width != tiles_width_ || dpr != tiles_dpr_ || flip_h != tiles_flip_horizontal_ ||
        flip_v != tiles_flip_vertical_) {
        tiles_.clear();
        tiles_width_ = width;
        tiles_dpr_ = dpr;
        tiles_flip_horizontal_ = flip_h;
        tiles_flip_vertical_ = flip_v;
    }
    // With sy 600 and a height of 500, strips 2 to 4 are drawn and 0 to 6 are kept.
    const int first = sy / TILE_HEIGHT;
    const int last = (sy + height) / TILE_HEIGHT;
    // Keep a few strips around the view; drop the rest.
    for (auto it = tiles_.begin(); it != tiles_.end();) {
        it = (it.key() < first - 2 || it.key() > last + 2) ? tiles_.erase(it) : std::next(it);
    }
    for (int i = first; i <= last; ++i) {
        // Where the strip lies in the view unturned, then that box mirrored
        // in the view's (a strip is as wide as the view).
        const int x = -sx;
        const int y = i * TILE_HEIGHT - sy;
        // In a view 500 high scrolled to 600, strip 2 lies at y -88; turned vertically it goes to
        // 500 + 88 - 256 = 332. Its content was turned in tile, so moving the box completes the
        // mirror image.
        painter.drawPixmap(QPoint(flip_h ? -x : x, flip_v ? height - y - TILE_HEIGHT : y), tile(i));
    }
}

bool NonScrollableTextEdit::flip_vertical() const {
    const PromptState* state = window_ ? window_->state() : nullptr;
    return state && state->on_external() && state->flips().vertical;
}

bool NonScrollableTextEdit::flip_horizontal() const {
    const PromptState* state = window_ ? window_->state() : nullptr;
    return state && state->on_external() && state->flips().horizontal;
}

// The shift comes before the scale, so y becomes height - y: in a view 500 high, a point at 100 is
// drawn at 400.
void NonScrollableTextEdit::apply_flip(QPainter& painter) const {
    const QWidget* vp = viewport();
    if (flip_horizontal()) {
        painter.translate(vp->width(), 0);
        painter.scale(-1, 1);
    }
    if (flip_vertical()) {
        painter.translate(0, vp->height());
        painter.scale(1, -1);
    }
}

// Replaces the base class's painting altogether and redraws the full viewport, whatever region the
// event names.
void NonScrollableTextEdit::paintEvent(QPaintEvent* event) {
    if ((flip_vertical() || flip_horizontal()) && paint_flipped()) {
        return;
    }
    Q_UNUSED(event);
    QPainter painter(viewport());
    const int sx = horizontalScrollBar()->value();
    const int sy = verticalScrollBar()->value();
    draw_document(painter, sx, sy);
    draw_indicator(painter);
}

bool NonScrollableTextEdit::paint_flipped() {
    QWidget* vp = viewport();
    // Like the straight view, the turned one draws over the window's own
    // background (filling it again here cost a quarter of a flipped paint).
    QPainter painter(vp);
    // A new text width lays the document out again, so it is set only when it differs, and before
    // any strip is fetched.
    if (document()->textWidth() != vp->width()) {
        document()->setTextWidth(vp->width());
    }
    draw_document(painter, horizontalScrollBar()->value(), verticalScrollBar()->value());
    painter.save();
    apply_flip(painter);
    draw_indicator(painter);
    painter.restore();
    return true;
}

void NonScrollableTextEdit::draw_indicator(QPainter& painter) const {
    if (!window_ || !window_->state() || !window_->eyeline_rect ||
        !window_->eyeline_rect->isVisible()) {
        return;
    }
    const Eyeline& eyeline = window_->state()->eyeline();
    const ResizableRect* region = window_->eyeline_rect;
    // The region's position is relative to the central widget, while the painter works in this
    // view's viewport.
    const QRect r(window_->central_to_viewport(this, region->pos()), region->size());
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor color = region->bg_color;
    if (eyeline.shape == QLatin1String("circle")) {
        const RingGeometry ring = ring_geometry(r, eyeline.marker_scale);
        QPen pen(color, ring.pen_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring.bounds);
        return;
    }
    // Shapes other than the circle end up as the triangle. It sits at the view's left edge and
    // takes just its height from the region's middle.
    const PlayMarkerSize size = play_marker_size(eyeline.marker_scale);
    const int cy = r.y() + r.height() / 2;
    QPen pen(color, play_marker_pen_width(size));
    painter.setPen(pen);
    painter.setBrush(color);
    painter.drawPolygon(play_marker_triangle(0, cy, size));
}

void NonScrollableTextEdit::mousePressEvent(QMouseEvent* event) {
    // The window gets the first say; an event it takes does not reach the base class. Without a
    // window or state the view handles the mouse itself.
    if (window_ && window_->state() && window_->view_mouse_press(this, event)) {
        event->accept();
        return;
    }
    MomentumScrollTextEdit::mousePressEvent(event);
}

void NonScrollableTextEdit::mouseMoveEvent(QMouseEvent* event) {
    if (window_ && window_->state() && window_->view_mouse_move(this, event)) {
        event->accept();
        return;
    }
    MomentumScrollTextEdit::mouseMoveEvent(event);
}

void NonScrollableTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (window_ && window_->state() && window_->view_mouse_release(this, event)) {
        event->accept();
        return;
    }
    MomentumScrollTextEdit::mouseReleaseEvent(event);
}

void NonScrollableTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu(event->pos());
    // Without a parent the menu escapes the prompt's black and transparent
    // style sheets and looks like every other menu.
    menu->setParent(nullptr, menu->windowFlags());
    // popup returns at once and the menu has no parent to delete it, so it has to delete itself
    // when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

} // namespace qv
