/*
 * Arranges items in wrapping rows, with one routine serving both measuring and placing.
 * heightForWidth() runs do_layout() as a dry run, while setGeometry() runs it for real, so the two
 * agree on where rows break. Items that take no room are skipped both there and in minimumSize().
 */
#include "main_window/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace qv {

namespace {

// The explicit isHidden() test also drops hidden widgets whose size policy keeps their space,
// which isEmpty() alone would let through.
bool takes_room(QLayoutItem* item) {
    const QWidget* w = item->widget();
    return !(w && w->isHidden()) && !item->isEmpty();
}

} // namespace

FlowLayout::FlowLayout(QWidget* parent, int margin, int spacing) : QLayout(parent) {
    setContentsMargins(margin, margin, margin, margin);
    setSpacing(spacing);
}

// The layout owns its items, though deleting a widget's item leaves the widget alive. takeAt(0)
// returns null on an empty list, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

int FlowLayout::count() const {
    return items_.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return items_.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    return items_.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    return do_layout(QRect(0, 0, width, 0), true);
}

// Widest and tallest may come from different items: 80x20 and 30x40 with margins of 5 give 90x50.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (QLayoutItem* item : items_) {
        if (takes_room(item)) {
            size = size.expandedTo(item->minimumSize());
        }
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    return minimumSize();
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    do_layout(rect, false);
}

// With width 100, gap 7 and items of 40x20, 40x30 and 30x20, the first two start at x 0 and 47.
// The third would end at 124, so it wraps to y = 30 + 7 = 37, and the result is 57.
int FlowLayout::do_layout(const QRect& rect, bool test_only) const {
    const int gap = std::max(0, spacing());
    int x = rect.x();
    int y = rect.y();
    int row_height = 0;
    QList<std::pair<QLayoutItem*, QPoint>> row;

    // Rows are placed once complete, so that each item can be centred in its row.
    auto flush_row = [&] {
        if (!test_only) {
            for (const auto& [item, pos] : row) {
                const QSize hint = item->sizeHint();
                item->setGeometry(
                    QRect(QPoint(pos.x(), pos.y() + (row_height - hint.height()) / 2), hint));
            }
        }
        row.clear();
    };

    for (QLayoutItem* item : items_) {
        if (!takes_room(item)) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // QRect::right() is x + width - 1, hence the + 1: an item ending exactly at the edge
        // stays. An item wider than the whole row is still placed, alone, instead of leaving an
        // empty row before it.
        if (x + hint.width() > rect.right() + 1 && !row.isEmpty()) {
            // Must come before row_height is reset, because centring reads it.
            flush_row();
            x = rect.x();
            y += row_height + gap;
            row_height = 0;
        }
        row.append({item, QPoint(x, y)});
        x += hint.width() + gap;
        row_height = std::max(row_height, hint.height());
    }
    flush_row();
    return y + row_height - rect.y();
}

} // namespace qv
