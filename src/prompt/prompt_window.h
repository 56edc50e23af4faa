#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSizeGrip>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QStackedWidget;
class QTextDocument;

namespace qv {

class NonScrollableTextEdit;
class PromptState;
class ResizableRect;
struct Eyeline;

// A size grip that paints nothing: the corner stays black on the prompt.
class TransparentSizeGrip : public QSizeGrip {
    Q_OBJECT
public:
    using QSizeGrip::QSizeGrip;

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The talent-facing window: the script large on two double-buffered views,
// the eyeline region with its indicator, a black-out overlay and an invisible
// size grip. Moved by dragging the text.
class PromptWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PromptWindow(const QString& title, QWidget* parent = nullptr);

    QWidget* central_widget = nullptr;
    QWidget* black_overlay = nullptr;
    ResizableRect* eyeline_rect = nullptr;
    bool eyeline_initialized = false;
    QStackedWidget* stack = nullptr;
    NonScrollableTextEdit* text_edit_a = nullptr;
    NonScrollableTextEdit* text_edit_b = nullptr;
    NonScrollableTextEdit* current_edit = nullptr;
    NonScrollableTextEdit* inactive_edit = nullptr;
    TransparentSizeGrip* size_grip = nullptr;
    bool dragging = false;
    QPoint drag_position;
    bool play_marker_dragging = false;
    int play_marker_drag_offset_y = 0;
    double aspect_ratio = 16.0 / 9.0;
    bool maintain_aspect_ratio = false;
    bool adjusting_size = false;

    // The shared prompt state this window shows (margins, flips, eyeline);
    // without it the window draws no indicator and ignores marker drags.
    void set_state(PromptState* state);
    PromptState* state() const { return state_; }

    void set_eyeline_focus(bool enabled, int x, int y, int width, int height, const QString& color,
                           int alpha);
    void apply_eyeline(const Eyeline& eyeline);
    std::optional<QRect> get_eyeline_geometry() const;
    void show_black_screen();
    void hide_black_screen();
    std::pair<int, int> get_visible_range() const;
    int get_center_char_pos() const;
    int get_visible_lines() const;

    // Loads a document into the hidden view and swaps, keeping the same text
    // at the same height for the first frame (unless the caller will centre
    // a remembered character itself).
    void setHtml(const QString& html, bool centre_pending = false);
    // The same double-buffered load of a document built elsewhere; the view
    // takes it over.
    void set_document(std::unique_ptr<QTextDocument> doc, bool centre_pending = false);
    // The margins of a document's root frame (0 to 200 px), changed only
    // when they differ.
    static void set_root_margins(QTextDocument* doc, int left_px, int right_px);
    // Top and height of the laid-out line that holds `pos`, in document
    // coordinates.
    static std::pair<qreal, qreal> line_span(QTextDocument* doc, int pos);
    void apply_document_margins(int left_px, int right_px);
    void connect_screen_changed();

    // The play marker's hit rectangle in the current view's viewport, when
    // the marker is shown.
    std::optional<QRect> play_marker_hit_rect() const;
    void repaint_views();

    // Points between the central widget and a view's viewport.
    QPoint central_to_viewport(const NonScrollableTextEdit* view, const QPoint& p) const;
    QPoint viewport_to_central(const NonScrollableTextEdit* view, const QPoint& p) const;
    // The eyeline region's vertical centre in a view's viewport.
    int region_centre_y_in(const NonScrollableTextEdit* view) const;

    // Where the talent reads, in a view's viewport: the eyeline region's
    // centre while it is shown, else 30 % down the view.
    int reading_line_y(const NonScrollableTextEdit* view) const;
    // The document position at the reading line of the current view.
    int reading_position() const;
    // The paragraph (from 1) at the reading line, for the log.
    int reading_paragraph() const;

    // Room after the last line of the current view's document, so the end
    // of the script can scroll up to the reading line.
    void apply_end_room();

    // Left-button events of the views (viewport coordinates of `view`).
    bool view_mouse_press(NonScrollableTextEdit* view, QMouseEvent* event);
    bool view_mouse_move(NonScrollableTextEdit* view, QMouseEvent* event);
    bool view_mouse_release(NonScrollableTextEdit* view, QMouseEvent* event);

Q_SIGNALS:
    void resized();
    void geometry_changed();
    // The window moved to another screen (queued until the move finished).
    void screen_changed();
    // Escape while on the external monitor or in full screen.
    void escape_pressed();
    // Space while the prompt has the keyboard: play or pause.
    void play_pause_pressed();
    // The other view (with its own document) became the current one.
    void view_swapped();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

public:
    // The words at the reading line and how far into their line the
    // reading line lies, in the text they belong to.
    struct ReadingAnchor {
        int position = 0;
        double line_fraction = 0.0;
        QString text;
    };
    ReadingAnchor reading_anchor() const;
    // Scrolls the current view so the anchor's words are at the reading
    // line again (found through the differ when the text changed).
    void restore_reading_anchor(const ReadingAnchor& anchor);

private:
    // The anchor last restored and where that left the view: a run of
    // resizes with no scrolling in between keeps the first anchor, so the
    // position does not creep by a line per step.
    std::optional<ReadingAnchor> restored_anchor_;
    const NonScrollableTextEdit* restored_view_ = nullptr;
    int restored_scroll_ = -1;

    NonScrollableTextEdit* make_view();
    void load(const std::function<void(NonScrollableTextEdit*)>& fill, bool centre_pending);
    // Stores a placement of the eyeline region in the shared state.
    void store_eyeline_rect(const QRect& r);
    friend class ResizableRect;
    PromptState* state_ = nullptr;
    bool screen_connected_ = false;
};

} // namespace qv
