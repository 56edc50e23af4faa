#include "bookmarks/bookmark_button.h"

#include "bookmarks/bookmark_manager.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace qv {

BookmarkButton::BookmarkButton(int number, BookmarkManager* owner, int size, QWidget* parent)
    : QPushButton(QString::number(number), parent), manager(owner),
      size_px(std::max(MIN_SIZE_PX, size)) {
    setObjectName(QStringLiteral("bookmark_label"));
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(size_px, size_px);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    connect(this, &QPushButton::clicked, this, [this] {
        if (manager) {
            manager->select_index(manager->find_index_by_label(this));
        }
    });
}

void BookmarkButton::set_selected(bool on) {
    if (selected != on) {
        selected = on;
        update();
    }
}

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
void BookmarkButton::enterEvent(QEnterEvent* event) {
#else
void BookmarkButton::enterEvent(QEvent* event) {
#endif
    hovered = true;
    update();
    QPushButton::enterEvent(event);
}

void BookmarkButton::leaveEvent(QEvent* event) {
    hovered = false;
    update();
    QPushButton::leaveEvent(event);
}

void BookmarkButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    const int alpha = selected ? 235 : (hovered ? 200 : 150);
    QColor outline = QColor(220, 0, 0).darker(140);
    outline.setAlpha(240);
    p.setPen(QPen(outline, 2));
    p.setBrush(QColor(220, 0, 0, alpha));
    p.drawEllipse(circle);

    QFont f = font();
    f.setBold(true);
    f.setPointSize(std::max(8, int(0.45 * height())));
    const QFontMetrics fm(f);
    const QRect bounds = fm.boundingRect(text());
    const double x = circle.center().x() - bounds.width() / 2.0 - bounds.left();
    const double y = circle.center().y() + bounds.height() / 2.0 - fm.descent();
    QPainterPath path;
    path.addText(QPointF(x, y), f, text());
    // A dark rim keeps the white digits readable on every page colour.
    p.setPen(QPen(Qt::black, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(path);
}

} // namespace qv
