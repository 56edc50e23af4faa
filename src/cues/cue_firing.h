#pragma once

#include <QList>

#include <optional>

namespace qv {

// Which cues the reading line fires. Positions are the script's characters;
// the reading position is the last character of the line on the reading
// line. A cue fires once when the prompt scrolls forward over it; scrolling
// back and forward again does not fire it twice. A jump (a bookmark, the
// top, a drag, a new view) fires nothing: cues after the place jumped to are
// armed again, those before it stay quiet.
class CueFiring {
public:
    // `cue_positions` ascending; `continuous` when the prompt got here by
    // scrolling only. Returns the indices of the cues that fire, ascending.
    QList<int> advance(const QList<int>& cue_positions, int reading_pos, bool continuous);
    // Forgets where the reading line was (a new script): the next step arms.
    void reset() { last_.reset(); }

    // The furthest place the reading line reached since the last jump.
    std::optional<int> reached() const {
        return last_ ? std::optional<int>(reached_) : std::nullopt;
    }

private:
    std::optional<int> last_;
    int reached_ = 0;
};

} // namespace qv
