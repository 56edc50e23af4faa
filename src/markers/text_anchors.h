#pragma once

#include <QList>

#include <optional>

namespace qv {

// A change of a QTextDocument's text, as contentsChange reports it.
struct TextChange {
    int position = 0;
    int removed = 0;
    int added = 0;
};

// Where a mark anchored at `pos` goes when `change` happens, or nothing when
// the change deletes its character. A mark inside replaced text keeps its
// offset in the new text, but never past its last character; a mark at an
// insertion point moves with the inserted text.
std::optional<int> shifted_anchor(int pos, const TextChange& change);

// The position tracking the kinds of marks share: each manager keeps its
// marks in its own records and lets this move their positions and collect
// the marks a change deletes. Changes can be held while the text is being
// rebuilt and replayed afterwards in order.
class TextAnchors {
public:
    // Moves the position `position_of(item)` of every item; returns the
    // indices (ascending) of the items whose character the change deleted,
    // whose positions are left as they were.
    template <typename List, typename PositionOf>
    static QList<int> shift(List& items, const TextChange& change, PositionOf position_of) {
        QList<int> doomed;
        for (int i = 0; i < items.size(); ++i) {
            int& p = position_of(items[i]);
            if (const std::optional<int> moved = shifted_anchor(p, change)) {
                p = *moved;
            } else {
                doomed << i;
            }
        }
        return doomed;
    }

    // From begin_buffer on, hold() keeps each change instead of letting it
    // through, until flush() replays them or end_buffer() lets go.
    void begin_buffer();
    void end_buffer() { buffering_ = false; }
    bool buffering() const { return buffering_; }
    // True when the change was kept for later.
    bool hold(const TextChange& change);
    int held_count() const { return int(held_.size()); }

    // Hands the held changes, in order, to `apply` with buffering off for
    // the while; buffering is as before afterwards and nothing stays held.
    template <typename Apply> void flush(Apply apply) {
        if (held_.isEmpty()) {
            return;
        }
        const bool was = buffering_;
        buffering_ = false;
        const QList<TextChange> queue = held_;
        held_.clear();
        for (const TextChange& c : queue) {
            apply(c);
        }
        buffering_ = was;
        held_.clear();
    }

private:
    bool buffering_ = false;
    QList<TextChange> held_;
};

} // namespace qv
