#pragma once

#include <QPushButton>

namespace qv {

class BookmarkManager;

// The small numbered round button that marks a bookmark at the left of its
// character in the editor's viewport. A click selects (and jumps to) its
// bookmark.
class BookmarkButton : public QPushButton {
    Q_OBJECT
public:
    static constexpr int DEFAULT_SIZE_PX = 32;
    static constexpr int MIN_SIZE_PX = 20;

    BookmarkButton(int number, BookmarkManager* manager, int size_px, QWidget* parent);

    BookmarkManager* manager = nullptr;
    bool selected = false;
    bool hovered = false;
    int size_px = DEFAULT_SIZE_PX;

    void set_selected(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    void enterEvent(QEnterEvent* event) override;
#else
    void enterEvent(QEvent* event) override;
#endif
    void leaveEvent(QEvent* event) override;
};

} // namespace qv
