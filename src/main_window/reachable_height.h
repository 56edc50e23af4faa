#pragma once

#include <QObject>

class QMainWindow;

namespace qv {

// Keeps a main window at least as tall as its menu bar and central layout
// need at the window's current width. Qt sizes a top-level window from its
// layout's plain minimum, which knows nothing of a toolbar that wraps into
// more rows as the window narrows; without this, a narrow and short window
// cuts the lower toolbar rows off under the editor.
class ReachableHeight : public QObject {
    Q_OBJECT
public:
    explicit ReachableHeight(QMainWindow* window);

    // The height the window needs at this width.
    static int needed_height(const QMainWindow* window, int width);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();
    QMainWindow* window_;
};

} // namespace qv
