#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QTextDocument;

namespace qv {

// An output's own copy of the prompt's document, to be laid out at the
// output's width. Copied whole when the prompt shows another document; each
// change of the prompt's document after that is replayed into the copy (the
// paragraphs it touched copied over), so a keystroke costs each output a
// paragraph, not a copy and a layout of the whole script.
class OutputDocument : public QObject {
    Q_OBJECT
public:
    explicit OutputDocument(QObject* parent = nullptr);
    ~OutputDocument() override;

    // Follows `source` from now on (copied now).
    void follow(QTextDocument* source);
    QTextDocument* document() const { return copy_.get(); }
    QTextDocument* source() const { return source_.data(); }
    // Lays the copy out this wide (in its own units), kept across copies.
    void set_text_width(qreal width);

    // Whole copies and replayed changes since the start (tests, benchmarks).
    int copies() const { return copies_; }
    int replays() const { return replays_; }

Q_SIGNALS:
    // The copy is another document (a whole copy was made).
    void replaced();

private:
    void copy_whole();
    void replay(int position, int removed, int added);

    QPointer<QTextDocument> source_;
    std::unique_ptr<QTextDocument> copy_;
    qreal text_width_ = -1;
    int copies_ = 0;
    int replays_ = 0;
};

} // namespace qv
