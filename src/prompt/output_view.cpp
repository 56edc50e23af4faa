#include "prompt/output_view.h"

#include "app/log.h"
#include "prompt/eyeline_geometry.h"
#include "prompt/output_document.h"
#include "prompt/prompt_height_limit.h"
#include "prompt/prompt_view.h"
#include "prompt/prompt_window.h"
#include "prompt/resizable_rect.h"
#include "state/prompt_state.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qv {

// ---------------------------------------------------------------- strips

OutputStrips::Set& OutputStrips::set_for(const Look& look) {
    for (Set& s : sets_) {
        if (s.look == look) {
            return s;
        }
    }
    // A look left behind by a resize or a flip change is not drawn again
    // soon; a few are kept for outputs that still use them.
    if (sets_.size() >= 4) {
        sets_.removeFirst();
    }
    sets_.append(Set{look, {}});
    return sets_.last();
}

const QPixmap& OutputStrips::strip(QTextDocument* doc, const QPalette& palette, const Look& look,
                                   int index) {
    Set& set = set_for(look);
    auto it = set.strips.find(index);
    if (it != set.strips.end()) {
        return *it;
    }
    QPixmap pm(QSize(look.width, STRIP_HEIGHT) * look.dpr);
    pm.setDevicePixelRatio(look.dpr);
    // Opaque on the outputs' black: each frame is a plain copy of the
    // strips, not a blend (which cost four times the main prompt's paint).
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    p.translate(0, -index * STRIP_HEIGHT);
    p.scale(look.scale, look.scale);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, index * STRIP_HEIGHT / look.scale, look.width / look.scale,
                          STRIP_HEIGHT / look.scale);
    context.palette = palette;
    p.setClipRect(context.clip);
    doc->documentLayout()->draw(&p, context);
    p.end();
    if (look.flip_horizontal || look.flip_vertical) {
        // Turned once here so each frame is a plain blit.
        QImage turned = pm.toImage().mirrored(look.flip_horizontal, look.flip_vertical);
        turned.setDevicePixelRatio(look.dpr);
        pm = QPixmap::fromImage(std::move(turned));
    }
    ++drawn_;
    return *set.strips.insert(index, pm);
}

void OutputStrips::keep(const Look& look, int first, int last) {
    Set& set = set_for(look);
    for (auto it = set.strips.begin(); it != set.strips.end();) {
        it = (it.key() < first || it.key() > last) ? set.strips.erase(it) : std::next(it);
    }
}

void OutputStrips::drop_below(qreal doc_y) {
    for (Set& set : sets_) {
        const int first = std::max(0, int(std::floor(doc_y * set.look.scale)) / STRIP_HEIGHT);
        for (auto it = set.strips.begin(); it != set.strips.end();) {
            it = it.key() >= first ? set.strips.erase(it) : std::next(it);
        }
    }
}

int OutputStrips::count() const {
    int n = 0;
    for (const Set& s : sets_) {
        n += s.strips.size();
    }
    return n;
}

// ---------------------------------------------------------------- view

OutputView::OutputView(PromptWindow* source, QWidget* parent)
    : QWidget(parent), source_(source), strips_(std::make_shared<OutputStrips>()),
      own_(new OutputDocument(this)) {
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    connect(own_, &OutputDocument::replaced, this, [this] {
        strips_->drop_below(0);
        watch_copy();
        relayout();
        update();
    });
    setFocusPolicy(Qt::NoFocus);
    if (source_) {
        connect(source_, &PromptWindow::view_swapped, this, [this] {
            strips_->clear();
            watch_source_view();
            follow();
            // Another document, even where the top stays at the same pixel.
            update();
        });
        // The main prompt's height sets how large this view's lines are.
        connect(source_, &PromptWindow::resized, this, &OutputView::relayout);
        if (PromptState* state = source_->state()) {
            connect(state, &PromptState::eyeline_changed, this, [this] {
                follow();
                update();
            });
        }
        watch_source_view();
    }
}

OutputView::~OutputView() = default;

void OutputView::watch_source_view() {
    if (watched_) {
        disconnect(watched_->verticalScrollBar(), nullptr, this, nullptr);
    }
    watched_ = source_ ? source_->current_edit : nullptr;
    watched_doc_ = watched_ ? watched_->document() : nullptr;
    if (watched_) {
        connect(watched_->verticalScrollBar(), &QScrollBar::valueChanged, this,
                &OutputView::follow);
    }
    sync_copy();
}

bool OutputView::dormant() const {
    // Inside a window that is not shown (an output whose screen is away, the
    // preview while the prompt is on the laptop) there is nothing to show:
    // no copy is kept and nothing is laid out until it shows.
    return parentWidget() && !window()->isVisible();
}

void OutputView::sync_copy() {
    QTextDocument* wanted = dormant() ? nullptr : watched_doc_.data();
    if (wanted != own_->source() || (wanted && !document())) {
        own_->follow(wanted);
    }
}

void OutputView::watch_copy() {
    QTextDocument* copy = document();
    if (!copy) {
        return;
    }
    changed_from_.reset();
    // An edit or a patch: the strips from the first changed paragraph down
    // are stale. Read here, before the layout follows the change, the
    // paragraph before it still has its old, unchanged place (the layout
    // then reports the whole document as changed).
    connect(copy, &QTextDocument::contentsChange, this, [this, copy](int position, int, int) {
        const QTextBlock block = copy->findBlock(position);
        const QTextBlock before = block.isValid() ? block.previous() : QTextBlock();
        const qreal y =
            before.isValid() ? copy->documentLayout()->blockBoundingRect(before).bottom() : 0.0;
        changed_from_ = changed_from_ ? std::min(*changed_from_, y) : y;
    });
    // A rewrap without an edit (margins, width) changes everything.
    connect(copy->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            [this](const QRectF& r) {
                strips_->drop_below(changed_from_ ? *changed_from_ : r.top());
                changed_from_.reset();
                // The words at the reading line may have moved while the
                // main prompt's scroll value stayed.
                if (!follow_queued_) {
                    follow_queued_ = true;
                    QTimer::singleShot(0, this, [this] {
                        follow_queued_ = false;
                        follow();
                    });
                }
                update();
            });
}

QVector<int> OutputView::layout_key() const {
    const PromptState* state = source_ ? source_->state() : nullptr;
    return {width(), height(), watched_ ? watched_->viewport()->height() : 0, zoom_.value_or(0),
            zoom_ && state ? state->zoom() : 0};
}

void OutputView::relayout() {
    QTextDocument* copy = document();
    if (!copy) {
        return;
    }
    double s = 1.0;
    const PromptState* state = source_ ? source_->state() : nullptr;
    if (zoom_ && state && state->zoom() > 0) {
        // The main prompt's document is built at its zoom.
        s = double(*zoom_) / state->zoom();
    } else if (watched_ && watched_->viewport()->height() > 0) {
        s = double(height()) / watched_->viewport()->height();
    }
    if (!(s > 0) || width() <= 0) {
        s = 1.0;
    }
    // Laid out narrower than the main prompt, the copy grows taller: it is
    // held below the height the text layout can take, as the prompt is.
    const double held = drawn_scale_within_height(*copy, s, std::max(1, width()));
    if (held < s) {
        log_held_scale(held, s);
        s = held;
    }
    scale_ = s;
    laid_out_for_ = layout_key();
    own_->set_text_width(std::max(1.0, width() / s));
    follow();
    update();
}

QTextDocument* OutputView::document() const {
    return own_->document();
}

void OutputView::set_zoom(std::optional<int> zoom) {
    if (zoom && *zoom <= 0) {
        zoom.reset();
    }
    if (zoom_ != zoom) {
        zoom_ = zoom;
        relayout();
    }
}

void OutputView::set_look(const OutputLook& look) {
    if (look_ == look) {
        return;
    }
    look_ = look;
    update();
}

void OutputView::share_strips(std::shared_ptr<OutputStrips> strips) {
    strips_ = strips ? std::move(strips) : std::make_shared<OutputStrips>();
    update();
}

void OutputView::set_black(bool black) {
    if (black_ != black) {
        black_ = black;
        update();
    }
}

int OutputView::reading_line_y() const {
    if (!source_ || !watched_) {
        return int(height() * 0.3);
    }
    const int vh = std::max(1, watched_->viewport()->height());
    return qRound(double(source_->reading_line_y(watched_)) / vh * height());
}

int OutputView::position_at(qreal doc_y) const {
    QTextDocument* doc = document();
    if (!doc) {
        return 0;
    }
    const int hit = doc->documentLayout()->hitTest(QPointF(1, doc_y), Qt::FuzzyHit);
    return std::max(0, hit);
}

int OutputView::top_position() const {
    return position_at(top_y_ / scale());
}

int OutputView::reading_position() const {
    return position_at((top_y_ + reading_line_y()) / scale());
}

std::pair<int, int> OutputView::reading_line_span() const {
    QTextDocument* doc = document();
    if (!doc) {
        return {0, 0};
    }
    const int pos = reading_position();
    const QTextBlock block = doc->findBlock(pos);
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    const QTextLine line =
        layout ? layout->lineForTextPosition(pos - block.position()) : QTextLine();
    if (!line.isValid()) {
        return {pos, pos};
    }
    const int start = block.position() + line.textStart();
    return {start, start + std::max(0, line.textLength() - 1)};
}

void OutputView::follow() {
    if (!source_ || !watched_ || !document() || dormant()) {
        return;
    }
    // A size not yet laid out for (a hidden widget gets its resize event
    // only when shown) or a main prompt of another height.
    if (laid_out_for_ != layout_key()) {
        relayout();
        return;
    }
    NonScrollableTextEdit* view = watched_;
    const int ry = source_->reading_line_y(view);
    const qreal doc_y = view->verticalScrollBar()->value() + ry;
    // The main prompt's character at its reading line, and how far into its
    // line there the reading line lies: the line holding that character in
    // this view's own layout goes to this view's reading line, the same
    // fraction into it.
    const int pos = view->cursorForPosition(QPoint(0, ry)).position();
    const auto [main_top, main_height] = PromptWindow::line_span(watched_doc_, pos);
    const qreal fraction =
        main_height > 0 ? std::clamp((doc_y - main_top) / main_height, 0.0, 1.0) : 0.0;
    const int own_pos = std::clamp(pos, 0, std::max(0, document()->characterCount() - 1));
    const auto [line_top, line_height] = PromptWindow::line_span(document(), own_pos);
    // Rounded to whole pixels, the reading line stays inside that line.
    const double s = scale();
    const double into =
        std::clamp(s * fraction * line_height, 1.0, std::max(1.0, s * line_height - 1.0));
    const int top = qRound(s * line_top + into) - reading_line_y();
    if (top != top_y_) {
        top_y_ = top;
        update();
    }
}

OutputStrips::Look OutputView::strip_look() const {
    OutputStrips::Look look;
    look.width = width();
    look.scale = scale();
    look.dpr = devicePixelRatioF();
    look.flip_horizontal = look_.flips.horizontal;
    look.flip_vertical = look_.flips.vertical;
    return look;
}

void OutputView::paint_to(QPainter& painter) {
    const int w = width();
    const int h = height();
    QTextDocument* doc = document();
    // The strips cover the whole view except above the document's start.
    if (black_ || !doc || w <= 0 || h <= 0 || top_y_ < 0) {
        painter.fillRect(rect(), Qt::black);
    }
    if (black_ || !doc || w <= 0 || h <= 0) {
        return;
    }
    const OutputStrips::Look look = strip_look();
    constexpr int H = OutputStrips::STRIP_HEIGHT;
    const int first = int(std::floor(double(top_y_) / H));
    const int last = int(std::floor(double(top_y_ + h) / H));
    strips_->keep(look, first - 2, last + 2);
    const QPalette palette = watched_ ? watched_->palette() : this->palette();
    for (int i = std::max(0, first); i <= last; ++i) {
        const int y = i * H - top_y_;
        painter.drawPixmap(QPoint(0, look.flip_vertical ? h - y - H : y),
                           strips_->strip(doc, palette, look, i));
    }
    draw_marks(painter);
}

void OutputView::draw_marks(QPainter& painter) const {
    const PromptState* state = source_ ? source_->state() : nullptr;
    if (!state || !state->eyeline().focus || !(look_.eyeline || look_.play_marker)) {
        return;
    }
    const Eyeline& eyeline = state->eyeline();
    painter.save();
    if (look_.flips.horizontal) {
        painter.translate(width(), 0);
        painter.scale(-1, 1);
    }
    if (look_.flips.vertical) {
        painter.translate(0, height());
        painter.scale(1, -1);
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor color(eyeline.color);
    if (!color.isValid()) {
        color = QColor(0, 255, 127);
    }
    const int cy = reading_line_y();
    const double s = scale();
    if (look_.eyeline && source_->eyeline_rect) {
        const int band = std::max(2, int(source_->eyeline_rect->height() * s));
        QColor fill = color;
        fill.setAlpha(std::clamp(eyeline.alpha, 0, 255) / 4);
        painter.fillRect(QRect(0, cy - band / 2, width(), band), fill);
    }
    if (look_.play_marker && eyeline.shape == QLatin1String("circle") && source_->eyeline_rect) {
        const QSize region = source_->eyeline_rect->size() * s;
        const RingGeometry ring = ring_geometry(
            QRect(QPoint(int(source_->eyeline_rect->x() * s), cy - region.height() / 2), region),
            eyeline.marker_scale);
        painter.setPen(QPen(color, ring.pen_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(ring.bounds);
    } else if (look_.play_marker && eyeline.shape == QLatin1String("play_left")) {
        const PlayMarkerSize size =
            play_marker_size(std::max(10, int(std::lround(eyeline.marker_scale * s))));
        painter.setPen(QPen(color, play_marker_pen_width(size)));
        painter.setBrush(color);
        painter.drawPolygon(play_marker_triangle(0, cy, size));
    }
    painter.restore();
}

void OutputView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint_to(painter);
}

void OutputView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    sync_copy();
    relayout();
}

void OutputView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden with its window: the copy is dropped, made again on showing.
    if (parentWidget() && !window()->isVisible()) {
        sync_copy();
    }
}

void OutputView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void OutputView::log_held_scale(double held, double wanted) {
    if (held != last_held_log_) {
        last_held_log_ = held;
        log(QStringLiteral("[OUTPUT] an output's scale held at %1% instead of %2%: the script "
                           "would lay out taller than the prompt can take")
                .arg(std::lround(held * 100))
                .arg(std::lround(wanted * 100)));
    }
}

} // namespace qv
