#pragma once

#include "markers/mark_badge.h"

namespace qv {

class BookmarkManager;

// The small numbered round button that marks a bookmark at the left of its
// character in the editor's viewport. A click selects (and jumps to) its
// bookmark.
class BookmarkButton : public MarkBadge {
    Q_OBJECT
public:
    static constexpr int DEFAULT_SIZE_PX = 32;
    static constexpr int MIN_SIZE_PX = 20;

    BookmarkButton(int number, BookmarkManager* manager, int size_px, QWidget* parent);

    BookmarkManager* manager = nullptr;
    int size_px = DEFAULT_SIZE_PX;

protected:
    void paint_body(QPainter& p, const QRectF& r) override;
    QString badge_text(const QRectF&) const override { return text(); }
    QFont badge_font() const override;
    // A dark rim keeps the white digits readable on every page colour.
    double rim_width() const override { return 2.4; }
};

} // namespace qv
