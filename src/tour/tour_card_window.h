#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSizeGrip;
class QSlider;
class QVBoxLayout;

namespace qv {

class TourCardWindow;
class TourWallpaperPanel;

// The grip in the card's bottom-right corner.
class TourResizeHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr int SIZE = 30;
    static constexpr int INSET = 6;
    explicit TourResizeHandle(TourCardWindow* card);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TourCardWindow* card_;
    bool pressed_ = false;
    QPoint press_global_;
    QSize press_size_;
};

// The tour's floating dark card: navigation buttons, the step's title and
// text, a size slider and the "Show tour at startup" box. It never takes
// the focus, so the operator keeps typing or prompting while it shows.
class TourCardWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int SCREEN_MARGIN = 24;
    static constexpr int EDGE_GRIP = 8;
    static constexpr int DEFAULT_MIN_WIDTH = 260;
    static constexpr int DEFAULT_MIN_HEIGHT = 160;

    TourCardWindow(std::function<void()> on_prev, std::function<void()> on_next,
                   std::function<void()> on_close, std::function<void(bool)> on_autostart_toggle,
                   std::function<void(const QRect&)> on_move, QWidget* parent = nullptr);

    void set_step(const QString& title, const QString& body, int index, int total);
    void set_content(const QString& title, const QString& body, int index, int total) {
        set_step(title, body, index, total);
    }
    void set_warning(const QString& text);
    void set_autostart_checkbox_checked(bool checked);
    void set_autostart_checkbox_visible(bool visible);

    // The available area of the screen the card is on (under its centre).
    QRect screen_area() const;
    // Makes the card fit its screen's area inset by the margin.
    void clamp_into_screen();
    // A resize made by the program (not marked as the user's).
    void resize_by_program(const QSize& size);
    bool resized_by_user() const { return resized_by_user_; }
    void mark_resized_by_user() { resized_by_user_ = true; }
    // Width and height limits in force for the user's resizes.
    QSize effective_minimum() const;

    QPushButton* prev_button() const { return prev_; }
    QPushButton* next_button() const { return next_; }
    QPushButton* close_button() const { return close_; }
    QLabel* title_label() const { return title_; }
    QLabel* body_label() const { return body_; }
    QLabel* progress_label() const { return progress_; }
    QLabel* warning_label() const { return warning_; }
    QCheckBox* autostart_checkbox() const { return autostart_; }
    QSlider* size_slider() const { return slider_; }
    QScrollArea* body_scroll() const { return scroll_; }
    QWidget* accent_bar() const { return accent_; }
    TourResizeHandle* corner_handle() const { return handle_; }
    const QString& raw_body() const { return raw_body_; }

    // The height the card wants at a width: its parts at their preferred
    // heights, the title wrapped at that width and the text area as tall as
    // its text (within the screen).
    int preferred_height_for_width(int width) const;
    // The narrowest the card's rows can be laid out (the button row decides).
    int minimum_content_width() const;

    // Recomputes how tall the text area may grow (after each change).
    void update_body_scroll_constraints();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void apply_fonts();
    void update_minimum_width();
    void apply_title_font();
    void place_accent_bar();
    void place_handle();
    void report_move();
    Qt::Edges edges_at(const QPoint& pos) const;
    void update_hover_cursor(const QPoint& pos);

    std::function<void()> on_prev_;
    std::function<void()> on_next_;
    std::function<void()> on_close_;
    std::function<void(bool)> on_autostart_toggle_;
    std::function<void(const QRect&)> on_move_;

    QVBoxLayout* layout_ = nullptr;
    QWidget* button_row_ = nullptr;
    QPushButton* prev_ = nullptr;
    QPushButton* next_ = nullptr;
    QPushButton* close_ = nullptr;
    QLabel* progress_ = nullptr;
    TourWallpaperPanel* title_panel_ = nullptr;
    QLabel* title_ = nullptr;
    TourWallpaperPanel* body_panel_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* body_ = nullptr;
    QLabel* warning_ = nullptr;
    QCheckBox* autostart_ = nullptr;
    QWidget* size_row_ = nullptr;
    QLabel* size_label_ = nullptr;
    QSlider* slider_ = nullptr;
    QSizeGrip* grip_ = nullptr;
    QWidget* accent_ = nullptr;
    TourResizeHandle* handle_ = nullptr;

    QString raw_body_;
    int index_ = 0;
    bool first_card_style_ = false;

    // Mouse: an edge resize or a drag in progress.
    Qt::Edges resize_edges_;
    bool dragging_ = false;
    QPoint press_global_;
    QRect press_frame_;
    QPoint drag_offset_;
    bool resized_by_user_ = false;
    int program_resizes_ = 0;
    bool in_clamp_ = false;
};

} // namespace qv
