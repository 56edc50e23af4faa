#pragma once

#include "state/prompt_values.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QTextDocument;

namespace qv {

class NonScrollableTextEdit;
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

// A further view of the main prompt: the same document (no copy, so an edit
// or patch reaches it once), drawn scaled to this view's width, with its own
// flips. At every scroll step, rebuild or edit of the main prompt it puts
// the line the main prompt has at its reading line at its own reading line
// (the same fraction of its height), found through the document layout by
// character position.
//
// The layout is the main prompt's, so the line breaks are the same on every
// output and the words at the reading line agree exactly; the text is as
// wide as this view, the number of lines on screen follows its shape.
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
    // Black while the prompt is blacked out.
    void set_black(bool black);

    // Document pixels to this view's pixels.
    double scale() const;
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

private:
    void watch_source_view();
    QTextDocument* document() const;
    int position_at(qreal doc_y) const;
    OutputStrips::Look strip_look() const;
    void draw_marks(QPainter& painter) const;

    QPointer<PromptWindow> source_;
    QPointer<NonScrollableTextEdit> watched_;
    QPointer<QTextDocument> watched_doc_;
    std::shared_ptr<OutputStrips> strips_;
    OutputLook look_;
    bool black_ = false;
    int top_y_ = 0;
    bool follow_queued_ = false;
    // Where the edits since the layout's last report begin (document y).
    std::optional<qreal> changed_from_;
};

} // namespace qv
