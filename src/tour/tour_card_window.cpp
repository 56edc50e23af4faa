/*
 * Builds and runs the floating tour card: a frameless window with navigation buttons, a title, a
 * scrolling body, an optional warning and checkbox, and a text-size slider. set_step fills the
 * card and applies the fonts before the minimum width and the body height are measured, since both
 * depend on them. User actions and changes of the frame go out through callbacks handed to the
 * constructor. A left press on the card either drags it or resizes it by an edge, working from the
 * geometry recorded at the press, and the release brings it back inside the screen.
 */
#include "tour/tour_card_window.h"

#include "tour/tour_card_geometry.h"
#include "tour/tour_text_style.h"
#include "tour/tour_wallpaper_panel.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSizeGrip>
#include <QSlider>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// The # selectors match object names set in build(), so renaming a widget there silently drops its
// style. The button padding also counts towards the card's minimum width.
const char* const CARD_STYLE = R"(
QLabel#tourTitle { color: white; background: transparent; }
QLabel#tourBody { color: #f2f2f2; background: transparent; }
QLabel#tourProgress { color: #d1d5db; background: transparent; }
QLabel#tourSizeLabel { color: #d1d5db; background: transparent; }
QLabel#tourWarning { color: #f87171; background: transparent; }
QCheckBox#tourAutostart { color: #d1d5db; background: transparent; }
QScrollArea#tourBodyScroll, QWidget#tourBodyContent { background: transparent; border: none; }
QPushButton { padding: 11px 16px; background: #334155; color: #e2e8f0;
              border: 1px solid #475569; border-radius: 8px; }
QPushButton:disabled { color: #94a3b8; background: #1f2937; }
QSlider#tourSizeSlider::groove:horizontal { height: 8px; background: #475569;
              border-radius: 5px; margin: 0 12px; }
QSlider#tourSizeSlider::sub-page:horizontal { background: #64748b; border-radius: 5px;
              margin-left: 12px; }
QSlider#tourSizeSlider::add-page:horizontal { background: #1f2937; border-radius: 5px;
              margin-right: 12px; }
QSlider#tourSizeSlider::handle:horizontal { width: 18px; height: 18px; margin: -5px 0;
              border-radius: 9px; background: #e2e8f0; border: 1px solid #94a3b8; }
QSlider#tourSizeSlider::handle:horizontal:hover { background: #f8fafc; }
QWidget#tourAccentBar { background: #2f6b4a; border-radius: 2px; }
QScrollBar:vertical { background: transparent; width: 8px;
              margin: 0; }
QScrollBar::handle:vertical { background: #64748b;
              border-radius: 4px; min-height: 24px; }
QScrollBar::add-line:vertical,
QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical,
QScrollBar::sub-page:vertical { background: transparent; }
)";

void add_shadow(QWidget* w) {
    auto* shadow = new QGraphicsDropShadowEffect(w);
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(18);
    shadow->setColor(QColor(20, 10, 30, 140));
    w->setGraphicsEffect(shadow);
    // Raises each margin to at least 4 and keeps larger ones: 0 becomes 4, 6 stays 6.
    const QMargins m = w->contentsMargins();
    w->setContentsMargins(std::max(4, m.left()), std::max(4, m.top()), std::max(4, m.right()),
                          std::max(4, m.bottom()));
}

// Sizes follow the primary screen's logical DPI, even when the card sits on another screen; with
// no screen at all, 72 is used.
QFont tour_font(double points, int weight = QFont::Normal) {
    QFont f(TOUR_FONT_FAMILY);
    const QScreen* screen = QGuiApplication::primaryScreen();
    f.setPointSizeF(points * tour_point_factor(screen ? screen->logicalDotsPerInchY() : 72.0));
    f.setWeight(weight);
    return f;
}

// The body's scroll area prefers the height the text needs (its minimum,
// set from the laid-out text) rather than the scroll area's generous default.
class TourBodyScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        return QSize(QScrollArea::sizeHint().width(), minimumHeight());
    }
};

} // namespace

// ---- TourResizeHandle ----

TourResizeHandle::TourResizeHandle(TourCardWindow* card) : QWidget(card), card_(card) {
    setObjectName(QStringLiteral("tourResizeHandle"));
    setFixedSize(SIZE, SIZE);
    setCursor(Qt::SizeFDiagCursor);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TourResizeHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 90), 2));
    const int w = width();
    const int h = height();
    // Each pass draws one diagonal across the bottom right corner, so the three lines run parallel
    // at growing distances from it.
    for (int d : {10, 16, 22}) {
        p.drawLine(QPoint(w - d, h - 2), QPoint(w - 2, h - d));
    }
}

void TourResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        // Passes other buttons on to the card underneath.
        event->ignore();
        return;
    }
    pressed_ = true;
    press_global_ = event->globalPos();
    press_size_ = card_->size();
    card_->mark_resized_by_user();
    event->accept();
}

void TourResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_) {
        return;
    }
    // Measured from the press, not from the last move, so holding the size at a limit doesn't
    // build up an offset between pointer and corner.
    const QPoint travel = event->globalPos() - press_global_;
    const QRect frame =
        edge_resized_frame(QRect(card_->pos(), press_size_), Qt::RightEdge | Qt::BottomEdge, travel,
                           card_->effective_minimum(), card_->maximumSize());
    // Only the right and bottom edges moved, so the top left corner stays and the size is all that
    // needs applying.
    card_->resize(frame.size());
}

void TourResizeHandle::mouseReleaseEvent(QMouseEvent*) {
    pressed_ = false;
}

// ---- TourCardWindow ----

TourCardWindow::TourCardWindow(std::function<void()> on_prev, std::function<void()> on_next,
                               std::function<void()> on_close,
                               std::function<void(bool)> on_autostart_toggle,
                               std::function<void(const QRect&)> on_move, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      on_prev_(std::move(on_prev)), on_next_(std::move(on_next)), on_close_(std::move(on_close)),
      on_autostart_toggle_(std::move(on_autostart_toggle)), on_move_(std::move(on_move)) {
    setObjectName(QStringLiteral("tourCardRoot"));
    setWindowTitle(QStringLiteral("Quorvelith Tour"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // Delivers moves without a pressed button, which update_hover_cursor depends on.
    setMouseTracking(true);
    setStyleSheet(QString::fromLatin1(CARD_STYLE));
    // apply_fonts works on widgets that build() creates, so the order is fixed.
    build();
    apply_fonts();
}

// Rows appear in the order they are added: buttons, title, body, warning, checkbox, size row. The
// accent bar and the resize handle stay out of the layout and are positioned by hand.
void TourCardWindow::build() {
    layout_ = new QVBoxLayout(this);
    // The card's size is the user's (or the first placement's), not the
    // layout's: wrapped labels would otherwise make it as tall as the screen.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    layout_->setContentsMargins(18, 16, 18, 14);
    layout_->setSpacing(10);

    button_row_ = new QWidget(this);
    auto* buttons = new QHBoxLayout(button_row_);
    buttons->setContentsMargins(0, 0, 0, 0);
    prev_ = new QPushButton(QStringLiteral("Previous"), button_row_);
    next_ = new QPushButton(QStringLiteral("Next"), button_row_);
    close_ = new QPushButton(QStringLiteral("Close"), button_row_);
    prev_->setObjectName(QStringLiteral("tourPrevious"));
    next_->setObjectName(QStringLiteral("tourNext"));
    close_->setObjectName(QStringLiteral("tourClose"));
    for (QPushButton* b : {prev_, next_, close_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    progress_ = new QLabel(button_row_);
    progress_->setObjectName(QStringLiteral("tourProgress"));
    progress_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    buttons->addWidget(progress_);
    layout_->addWidget(button_row_);
    connect(prev_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, hence the test here and in the other
        // handlers.
        if (on_prev_) {
            on_prev_();
        }
    });
    connect(next_, &QPushButton::clicked, this, [this] {
        if (on_next_) {
            on_next_();
        }
    });
    connect(close_, &QPushButton::clicked, this, [this] {
        if (on_close_) {
            on_close_();
        }
    });

    title_panel_ = new TourWallpaperPanel(this);
    auto* title_layout = new QVBoxLayout(title_panel_);
    title_layout->setContentsMargins(12, 10, 12, 10);
    title_ = new QLabel(title_panel_);
    title_->setObjectName(QStringLiteral("tourTitle"));
    title_->setWordWrap(true);
    title_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    title_layout->addWidget(title_);
    layout_->addWidget(title_panel_);

    body_panel_ = new TourWallpaperPanel(this);
    auto* body_layout = new QVBoxLayout(body_panel_);
    body_layout->setContentsMargins(12, 10, 12, 10);
    scroll_ = new TourBodyScroll(body_panel_);
    scroll_->setObjectName(QStringLiteral("tourBodyScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so the body label wraps and can do without a
    // horizontal bar.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(scroll_);
    content->setObjectName(QStringLiteral("tourBodyContent"));
    content->setAutoFillBackground(false);
    auto* content_layout = new QVBoxLayout(content);
    content_layout->setContentsMargins(4, 4, 4, 4);
    body_ = new QLabel(content);
    body_->setObjectName(QStringLiteral("tourBody"));
    body_->setTextFormat(Qt::RichText);
    body_->setWordWrap(true);
    body_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    body_->setTextInteractionFlags(Qt::NoTextInteraction);
    content_layout->addWidget(body_);
    content_layout->addStretch(1);
    scroll_->setWidget(content);
    body_layout->addWidget(scroll_);
    // The stretch gives the body panel the height that the other rows leave over.
    layout_->addWidget(body_panel_, 1);

    warning_ = new QLabel(this);
    warning_->setObjectName(QStringLiteral("tourWarning"));
    warning_->setWordWrap(true);
    warning_->hide();
    layout_->addWidget(warning_);

    autostart_ = new QCheckBox(QStringLiteral("Show tour at startup"), this);
    autostart_->setObjectName(QStringLiteral("tourAutostart"));
    autostart_->setLayoutDirection(Qt::RightToLeft);
    autostart_->setFocusPolicy(Qt::NoFocus);
    autostart_->hide();
    layout_->addWidget(autostart_, 0, Qt::AlignRight);
    // Fires for changes made by code too, unless the signal is blocked as in
    // set_autostart_checkbox_checked.
    connect(autostart_, &QCheckBox::toggled, this, [this](bool checked) {
        if (on_autostart_toggle_) {
            on_autostart_toggle_(checked);
        }
    });

    size_row_ = new QWidget(this);
    auto* size_layout = new QHBoxLayout(size_row_);
    size_layout->setContentsMargins(0, 0, 0, 0);
    size_label_ = new QLabel(QStringLiteral("Size"), size_row_);
    size_label_->setObjectName(QStringLiteral("tourSizeLabel"));
    slider_ = new QSlider(Qt::Horizontal, size_row_);
    slider_->setObjectName(QStringLiteral("tourSizeSlider"));
    // Range and value are set before valueChanged is connected, because the handler uses the
    // accent bar and the handle, which are created further down.
    slider_->setRange(70, 130);
    slider_->setValue(100);
    slider_->setSingleStep(5);
    slider_->setPageStep(10);
    slider_->setFocusPolicy(Qt::NoFocus);
    grip_ = new QSizeGrip(size_row_);
    grip_->setMinimumSize(18, 18);
    size_layout->addWidget(size_label_);
    size_layout->addWidget(slider_, 1);
    size_layout->addWidget(grip_, 0, Qt::AlignBottom | Qt::AlignRight);
    layout_->addWidget(size_row_);
    connect(slider_, &QSlider::valueChanged, this, [this] {
        // New fonts change the height of the text, and the body limits are measured with them, so
        // the fonts go first.
        apply_fonts();
        update_body_scroll_constraints();
        place_accent_bar();
    });

    for (QWidget* w : std::initializer_list<QWidget*>{title_, body_, progress_, warning_,
                                                      autostart_, size_label_}) {
        add_shadow(w);
    }

    accent_ = new QWidget(this);
    accent_->setObjectName(QStringLiteral("tourAccentBar"));
    accent_->setAttribute(Qt::WA_StyledBackground);
    // A press on the bar goes to what lies below it.
    accent_->setAttribute(Qt::WA_TransparentForMouseEvents);

    handle_ = new TourResizeHandle(this);
    place_handle();
}

// The first card gets a heavier face with wider margins and letter spacing, so first_card_style_
// must be current before this runs.
void TourCardWindow::apply_title_font() {
    const double s = tour_scale(slider_->value());
    if (first_card_style_) {
        QFont f = tour_font(tour_title_point_size(s, true), QFont::Black);
        // Absolute spacing is in pixels and doesn't grow with the slider.
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
        title_->setFont(f);
        title_->setContentsMargins(4, 6, 4, 6);
    } else {
        title_->setFont(tour_font(tour_title_point_size(s, false), QFont::Bold));
        title_->setContentsMargins(4, 4, 4, 4);
    }
}

// Recomputes the fonts from the slider, then the sizes that depend on them. The body's size also
// depends on its raw text, so raw_body_ has to be set before the call.
void TourCardWindow::apply_fonts() {
    const double s = tour_scale(slider_->value());
    apply_title_font();
    body_->setFont(tour_font(tour_body_point_size(raw_body_, s)));
    progress_->setFont(tour_font(13 * s));
    warning_->setFont(tour_font(13 * s, QFont::DemiBold));
    for (QPushButton* b : {prev_, next_, close_}) {
        b->setFont(tour_font(15 * s));
    }
    size_label_->setFont(tour_font(12 * s));
    autostart_->setFont(tour_font(12 * s * 1.5));
    // The box and its gap follow the label's size down to a lower limit. With s at 1 they are 18
    // and 6; with s at 0.7 rounding gives 13 and 5, which are raised to 14 and 6.
    const int box = std::max(14, int(std::lround(12 * s * 1.5)));
    const int spacing = std::max(6, int(std::lround(box * 0.35)));
    // Comes after the button fonts, as it measures the buttons.
    update_minimum_width();
    autostart_->setStyleSheet(
        QStringLiteral("QCheckBox { spacing: %1px; } QCheckBox::indicator { width: %2px; "
                       "height: %2px; border: 2px solid #d1d5db; border-radius: 4px; "
                       "background: #1f2937; } QCheckBox::indicator:checked { "
                       "background: #2f9e63; border-color: #e2e8f0; }")
            .arg(spacing)
            .arg(box));
}

// The index counts from 0: index 0 of 5 shows as card 1 of 5 with Previous disabled. The card
// isn't resized to fit the new text; that is left to the caller.
void TourCardWindow::set_step(const QString& title, const QString& body, int index, int total) {
    // Holds back repaints until title, body and buttons belong to the same step. The matching call
    // at the end must be reached, or the card stops painting.
    setUpdatesEnabled(false);
    index_ = index;
    // Set before apply_fonts, which reads it for the title; the same goes for raw_body_ below.
    first_card_style_ = index == 0;
    title_->setText(title);
    title_panel_->setVisible(!title.isEmpty());
    raw_body_ = body;
    apply_fonts();
    body_->setText(format_tour_body(body));
    progress_->setText(QStringLiteral("Card %1 of %2").arg(index + 1).arg(total));
    prev_->setEnabled(index > 0);
    // The comparison also treats a total of 0, or an index past the end, as the last card.
    const bool last = index >= total - 1;
    next_->setVisible(!last);
    next_->setEnabled(!last);
    close_->setText(last ? QStringLiteral("Done") : QStringLiteral("Close"));
    scroll_->verticalScrollBar()->setValue(0);
    // Repeated from the event loop, because the layout for the new text may settle later and shift
    // the bar. With the card as context, the call is dropped if the card is destroyed first.
    QTimer::singleShot(0, this, [this] { scroll_->verticalScrollBar()->setValue(0); });
    update_body_scroll_constraints();
    place_accent_bar();
    setUpdatesEnabled(true);
}

void TourCardWindow::set_warning(const QString& text) {
    warning_->setText(text);
    warning_->setVisible(!text.isEmpty());
    // Showing or hiding the warning changes the height left for the body.
    update_body_scroll_constraints();
}

void TourCardWindow::set_autostart_checkbox_checked(bool checked) {
    // A state set by code must not reach on_autostart_toggle_ as if the user had clicked.
    const QSignalBlocker block(autostart_);
    autostart_->setChecked(checked);
}

void TourCardWindow::set_autostart_checkbox_visible(bool visible) {
    autostart_->setVisible(visible);
    update_body_scroll_constraints();
}

// Picks the screen under the card's centre, then the one its native window belongs to, then the
// primary one. The fixed rectangle at the end spares callers from handling an empty area.
QRect TourCardWindow::screen_area() const {
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen && windowHandle()) {
        screen = windowHandle()->screen();
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
}

// A minimum of 0 means that none was set, so the default stands in. Both ways of resizing by mouse
// use this as their lower limit.
QSize TourCardWindow::effective_minimum() const {
    return QSize(minimumWidth() > 0 ? minimumWidth() : DEFAULT_MIN_WIDTH,
                 minimumHeight() > 0 ? minimumHeight() : DEFAULT_MIN_HEIGHT);
}

// Sets how tall the scroll area must and may be. The limit is the screen height less the margins
// and the other rows, and for a visible card also what its current height leaves. Text taller than
// that is held at the limit and scrolls. It reads the current fonts, text and hidden rows, so it
// has to run again after any of them changes.
void TourCardWindow::update_body_scroll_constraints() {
    const QRect area = screen_area();
    const int max_card_height = area.height() - 2 * SCREEN_MARGIN;
    const QMargins m = layout_->contentsMargins();
    int others = m.top() + m.bottom();
    int items = 1; // the body
    for (QWidget* w : std::initializer_list<QWidget*>{title_panel_, warning_, autostart_, size_row_,
                                                      button_row_}) {
        // isHidden picks out rows that are switched off; isVisible would be false for all of them
        // until the card shows.
        if (!w->isHidden()) {
            others += w->sizeHint().height();
            ++items;
        }
    }
    others += layout_->spacing() * (items - 1);
    // The panel's own margins sit around the scroll area.
    const QMargins pm = body_panel_->layout()->contentsMargins();
    others += pm.top() + pm.bottom();

    int max_body = max_card_height - others;
    // A visible card keeps its height, so the body must also fit what the other rows leave of it.
    // If they leave nothing, only the screen limit applies.
    if (isVisible() && height() - others > 0) {
        max_body = std::min(max_body, height() - others);
    }
    max_body = std::max(1, max_body);

    // Before the card shows, its children have no laid-out sizes yet: take
    // the width the layout will give the text.
    int width = isVisible() ? scroll_->viewport()->width()
                            : this->width() - m.left() - m.right() - pm.left() - pm.right();
    // Each fallback is tried while the width is still unusable, ending with one taken from the
    // screen.
    if (width <= 1) {
        width = scroll_->width();
    }
    if (width <= 1) {
        width = scroll_->sizeHint().width();
    }
    if (width <= 1) {
        width = area.width() - 2 * SCREEN_MARGIN;
    }
    // A temporary document measures the wrapped text without waiting for the label to be laid out.
    QTextDocument doc;
    doc.setDefaultFont(body_->font());
    doc.setDocumentMargin(0);
    doc.setHtml(body_->text());
    doc.setTextWidth(std::max(1, width - 8));
    const int slack =
        std::max(4, int(std::lround(QFontMetrics(body_->font()).lineSpacing() * 0.25)));
    // With a text height of 300 and a line spacing of 20, slack is 5 and wanted is 313. Against a
    // max_body of 250 that doesn't fit, so the minimum becomes 250 and the scroll bar is allowed.
    int wanted = int(std::ceil(doc.size().height())) + 8 + slack;
    // Compared before wanted is cut down, or the answer would always be yes.
    const bool fits = wanted <= max_body;
    wanted = std::min(wanted, max_body);
    scroll_->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The scroll area's size hint and preferred_height_for_width both read this minimum.
    scroll_->setMinimumHeight(wanted);
    scroll_->setMaximumHeight(max_body);
}

void TourCardWindow::update_minimum_width() {
    // The buttons never get squeezed below their text, measured with the
    // style sheet's padding (known once the card is polished).
    button_row_->layout()->invalidate();
    setMinimumWidth(std::max(int(DEFAULT_MIN_WIDTH), minimum_content_width()));
}

void TourCardWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    update_minimum_width();
}

// Only the button row counts, as the wrapped labels can adapt to the width.
int TourCardWindow::minimum_content_width() const {
    const QMargins m = layout_->contentsMargins();
    return button_row_->minimumSizeHint().width() + m.left() + m.right();
}

// Adds up the shown rows at a given width without resizing the card. The body's share is the
// scroll area's current minimum and isn't measured again for this width, so
// update_body_scroll_constraints has to run beforehand.
int TourCardWindow::preferred_height_for_width(int width) const {
    const QMargins m = layout_->contentsMargins();
    const int inner = width - m.left() - m.right();
    const QMargins pm = title_panel_->layout()->contentsMargins();
    int height = m.top() + m.bottom();
    int items = 0;
    auto add = [&](const QWidget* w, int h) {
        // A hidden row adds neither height nor a gap.
        if (!w->isHidden()) {
            height += h;
            ++items;
        }
    };
    add(button_row_, button_row_->sizeHint().height());
    add(title_panel_,
        pm.top() + pm.bottom() + title_->heightForWidth(inner - pm.left() - pm.right()));
    add(body_panel_, pm.top() + pm.bottom() + scroll_->minimumHeight());
    add(warning_, warning_->heightForWidth(inner));
    add(autostart_, autostart_->sizeHint().height());
    add(size_row_, size_row_->sizeHint().height());
    // Four shown rows have three gaps; the lower limit covers the case of no rows.
    return height + layout_->spacing() * std::max(0, items - 1);
}

// The bar runs from the top of the title label, or of the body panel when the title is hidden, to
// the bottom of the body panel. The title sits inside its own panel, so its position has to be
// mapped to the card.
void TourCardWindow::place_accent_bar() {
    QWidget* top_widget = title_panel_->isHidden() ? static_cast<QWidget*>(body_panel_) : title_;
    const int top = top_widget->mapTo(this, QPoint(0, 0)).y();
    const int bottom = body_panel_->mapTo(this, QPoint(0, body_panel_->height())).y();
    accent_->setGeometry(12, top, 4, std::max(0, bottom - top));
    accent_->raise();
    // Raised after the bar, so the handle ends up on top.
    handle_->raise();
}

// No layout keeps the handle in its corner, so this must run again after a resize.
void TourCardWindow::place_handle() {
    handle_->move(width() - TourResizeHandle::SIZE - TourResizeHandle::INSET,
                  height() - TourResizeHandle::SIZE - TourResizeHandle::INSET);
    handle_->raise();
}

void TourCardWindow::report_move() {
    if (on_move_) {
        on_move_(frameGeometry());
    }
}

void TourCardWindow::clamp_into_screen() {
    const QRect area =
        screen_area().adjusted(SCREEN_MARGIN, SCREEN_MARGIN, -SCREEN_MARGIN, -SCREEN_MARGIN);
    const QRect wanted = clamp_rect_into(geometry(), area);
    // setGeometry can lead back here through resizeEvent, and in_clamp_ stops that inner call from
    // setting the geometry again.
    if (wanted != geometry() && !in_clamp_) {
        in_clamp_ = true;
        setGeometry(wanted);
        in_clamp_ = false;
    }
}

void TourCardWindow::resize_by_program(const QSize& size) {
    // A counter rather than a flag, so nested calls stay marked until the outermost one ends.
    ++program_resizes_;
    // The layout's limits hold before the first show too.
    layout_->activate();
    resize(size);
    --program_resizes_;
}

void TourCardWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Inset by 1 because the border is 2 wide and centred on the path; its outer half would
    // otherwise be cut off.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
    p.fillPath(path, QColor(20, 20, 20, 235));
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    p.drawPath(path);
}

// One horizontal and one vertical edge together make a corner, and an empty result means the
// interior. Left is tested before right and top before bottom, so a very small card never reports
// two opposite edges at once.
Qt::Edges TourCardWindow::edges_at(const QPoint& pos) const {
    Qt::Edges edges;
    if (pos.x() < EDGE_GRIP) {
        edges |= Qt::LeftEdge;
    } else if (pos.x() >= width() - EDGE_GRIP) {
        edges |= Qt::RightEdge;
    }
    if (pos.y() < EDGE_GRIP) {
        edges |= Qt::TopEdge;
    } else if (pos.y() >= height() - EDGE_GRIP) {
        edges |= Qt::BottomEdge;
    }
    return edges;
}

void TourCardWindow::update_hover_cursor(const QPoint& pos) {
    const Qt::Edges e = edges_at(pos);
    // Corners go first, because a corner also contains the single edges tested further down. Top
    // left and bottom right share one diagonal cursor, the other two corners share the other.
    if ((e & Qt::LeftEdge && e & Qt::TopEdge) || (e & Qt::RightEdge && e & Qt::BottomEdge)) {
        setCursor(Qt::SizeFDiagCursor);
    } else if ((e & Qt::RightEdge && e & Qt::TopEdge) || (e & Qt::LeftEdge && e & Qt::BottomEdge)) {
        setCursor(Qt::SizeBDiagCursor);
    } else if (e & (Qt::LeftEdge | Qt::RightEdge)) {
        setCursor(Qt::SizeHorCursor);
    } else if (e & (Qt::TopEdge | Qt::BottomEdge)) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
}

void TourCardWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    press_global_ = event->globalPos();
    press_frame_ = geometry();
    resize_edges_ = edges_at(event->pos());
    if (resize_edges_) {
        // Counts as a user resize from the press on, even if the pointer never moves.
        resized_by_user_ = true;
        // Keeps the moves and the release coming to the card wherever the pointer goes;
        // mouseReleaseEvent has to give the mouse back.
        grabMouse();
    } else {
        dragging_ = true;
        // The distance from the card's corner to the pointer, subtracted on each move so the card
        // doesn't jump to the pointer.
        drag_offset_ = event->globalPos() - pos();
    }
    event->accept();
}

void TourCardWindow::mouseMoveEvent(QMouseEvent* event) {
    if (resize_edges_) {
        // Starts from the frame at the press each time. Adding the whole travel to the current
        // geometry would count earlier moves twice.
        setGeometry(edge_resized_frame(press_frame_, resize_edges_,
                                       event->globalPos() - press_global_, effective_minimum(),
                                       maximumSize()));
    } else if (dragging_) {
        move(event->globalPos() - drag_offset_);
    } else {
        update_hover_cursor(event->pos());
    }
}

void TourCardWindow::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button must not end a drag made with the left one.
    if (event->button() != Qt::LeftButton || (!resize_edges_ && !dragging_)) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (resize_edges_) {
        releaseMouse();
    }
    // Cleared before the clamp, so a resize that the clamp causes isn't taken for an edge drag.
    resize_edges_ = {};
    dragging_ = false;
    // Moving isn't limited during a drag, so the card is brought back here. The callback then gets
    // the final frame, and the body limits are redone because the card may have landed on a screen
    // of another height.
    clamp_into_screen();
    report_move();
    update_body_scroll_constraints();
}

void TourCardWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Moves made by code, such as those of the clamp, are reported as well as drags.
    report_move();
}

void TourCardWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Layout and program resizes leave the flag alone; the corner grips set it.
    if (program_resizes_ == 0 && resize_edges_) {
        resized_by_user_ = true;
    }
    // The clamp comes before the steps below, so the body limits, the bar, the reported frame and
    // the handle go by the corrected size.
    if (isVisible()) {
        clamp_into_screen();
    }
    update_body_scroll_constraints();
    place_accent_bar();
    report_move();
    place_handle();
}

} // namespace qv
