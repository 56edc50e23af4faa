#pragma once

#include "state/prompt_values.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <memory>
#include <optional>

class QTextDocument;

namespace qv {

class NonScrollableTextEdit;
class OutputDocument;
class PromptWindow;

// Strips of the prompt's document drawn for one look (width, scale, pixel
// ratio, flips). Outputs of the same look share one set: each strip is drawn
// once however many screens show it.
class OutputStrips {
public:
    struct Look {
        int width = 0;
        double scale = 1.0;
        qreal dpr = 1.0;
        bool flip_horizontal = false;
        bool flip_vertical = false;
        bool operator==(const Look& o) const {
            return width == o.width && scale == o.scale && dpr == o.dpr &&
                   flip_horizontal == o.flip_horizontal && flip_vertical == o.flip_vertical;
        }
    };
    static constexpr int STRIP_HEIGHT = 256;

    // The strip `index` of `doc` drawn at `look` (drawn now when missing).
    const QPixmap& strip(QTextDocument* doc, const QPalette& palette, const Look& look, int index);
    // Strips outside [first, last] of that look are dropped.
    void keep(const Look& look, int first, int last);
    // The document changed from `doc_y` down (document coordinates).
    void drop_below(qreal doc_y);
    void clear() { sets_.clear(); }
    int count() const;
    // Strips drawn since the start (for tests and benchmarks).
    int drawn() const { return drawn_; }

private:
    struct Set {
        Look look;
        QHash<int, QPixmap> strips;
    };
    Set& set_for(const Look& look);
    QList<Set> sets_;
    int drawn_ = 0;
};

// What one output shows besides the text.
struct OutputLook {
    Flips flips;
    bool eyeline = false;
    bool play_marker = true;
    bool operator==(const OutputLook& o) const {
        return flips == o.flips && eyeline == o.eyeline && play_marker == o.play_marker;
    }
};

// A further view of the main prompt: the same script laid out at this
// view's own width and size, with its own flips. Its zoom fits its screen
// (as many lines on it as the main prompt shows), unless the operator set
// one. It lays out a copy of the main prompt's document kept equal to it
// change by change (OutputDocument). At every scroll step, rebuild or edit of
// the main prompt it puts the line holding the character the main prompt has
// at its reading line at its own reading line (the same fraction of its
// height), found through its own layout by character position.
class OutputView : public QWidget {
    Q_OBJECT
public:
    explicit OutputView(PromptWindow* source, QWidget* parent = nullptr);
    ~OutputView() override;

    void set_look(const OutputLook& look);
    const OutputLook& look() const { return look_; }
    // Strips shared with other outputs (the default is a set of its own).
    void share_strips(std::shared_ptr<OutputStrips> strips);
    const std::shared_ptr<OutputStrips>& strips() const { return strips_; }
    // The operator's zoom for this view in percent (as the main prompt's
    // zoom is); none fits the view to the main prompt's lines per screen.
    void set_zoom(std::optional<int> zoom);
    std::optional<int> zoom() const { return zoom_; }
    // Black while the prompt is blacked out.
    void set_black(bool black);

    // The main prompt's document pixels to this view's pixels.
    double scale() const { return scale_; }
    // The copy this view lays out (tests).
    const OutputDocument* own_document() const { return own_; }
    // The view's top and reading line, in the scaled document (pixels).
    int top_y() const { return top_y_; }
    int reading_line_y() const;
    // Document positions at the top and at the reading line.
    int top_position() const;
    int reading_position() const;
    // The first and last positions of the laid-out line at the reading line.
    std::pair<int, int> reading_line_span() const;

    // Places the view from the main prompt now (normally on its signals).
    void follow();
    // The whole picture as the view paints it.
    void paint_to(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void watch_source_view();
    void watch_copy();
    bool dormant() const;
    // Keeps a copy of the main prompt's document while the view can show.
    void sync_copy();
    // The scale and the copy's width from this view's size and zoom.
    void relayout();
    void log_held_scale(double held, double wanted);
    // What the scale is worked out from.
    QVector<int> layout_key() const;
    QTextDocument* document() const;
    int position_at(qreal doc_y) const;
    OutputStrips::Look strip_look() const;
    void draw_marks(QPainter& painter) const;

    QPointer<PromptWindow> source_;
    QPointer<NonScrollableTextEdit> watched_;
    QPointer<QTextDocument> watched_doc_;
    OutputDocument* own_ = nullptr;
    std::optional<int> zoom_;
    double scale_ = 1.0;
    double last_held_log_ = 0;
    QVector<int> laid_out_for_;
    std::shared_ptr<OutputStrips> strips_;
    OutputLook look_;
    bool black_ = false;
    int top_y_ = 0;
    bool follow_queued_ = false;
    // Where the edits since the layout's last report begin (document y).
    std::optional<qreal> changed_from_;
};

} // namespace qv
