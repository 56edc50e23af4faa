/*
 * Implements the round badge of one bookmark: a red disc whose opacity shows its state, with a
 * bold number fitted to the circle. A click is passed to the manager, which does the selecting;
 * the badge itself knows only its number, not its place in the list.
 */
#include "bookmarks/bookmark_button.h"

#include "bookmarks/bookmark_manager.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace qv {

BookmarkButton::BookmarkButton(int number, BookmarkManager* owner, int size, QWidget* parent)
    : MarkBadge(parent, QString::number(number)), manager(owner),
      size_px(std::max(MIN_SIZE_PX, size)) {
    setObjectName(QStringLiteral("bookmark_label"));
    setFixedSize(size_px, size_px);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"));
    // The index is looked up at click time, because inserting or deleting other bookmarks shifts
    // it.
    connect(this, &QPushButton::clicked, this, [this] {
        if (manager) {
            manager->select_index(manager->find_index_by_label(this));
        }
    });
}

void BookmarkButton::paint_body(QPainter& p, const QRectF& circle) {
    // Selected wins over hovered when both hold.
    const int alpha = selected ? 235 : (hovered ? 200 : 150);
    QColor outline = QColor(220, 0, 0).darker(140);
    outline.setAlpha(240);
    p.setPen(QPen(outline, 2));
    p.setBrush(QColor(220, 0, 0, alpha));
    p.drawEllipse(circle);
}

QFont BookmarkButton::badge_font() const {
    QFont f = font();
    f.setBold(true);
    // A 32 px badge starts at int(14.4) = 14 pt with 0.8 * 28 = 22.4 px of room; the loop then
    // shrinks the font by single points, stopping at 6 even if the text is still too wide.
    f.setPointSize(std::max(8, int(0.45 * height())));
    // Three digits (a long script's 100th bookmark on) get a smaller size
    // rather than spill out of the circle, where the gutter cuts them off.
    const double room = 0.8 * (width() - 4);
    while (f.pointSize() > 6 && QFontMetrics(f).boundingRect(text()).width() > room) {
        f.setPointSize(f.pointSize() - 1);
    }
    return f;
}

} // namespace qv
