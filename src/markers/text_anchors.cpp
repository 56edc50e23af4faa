/*
 * Carries a text position through one edit, and keeps edits in arrival order while buffering is
 * on.
 */
#include "markers/text_anchors.h"

#include <algorithm>

namespace qv {

std::optional<int> shifted_anchor(int p, const TextChange& c) {
    const int end = c.position + c.removed;
    const int delta = c.added - c.removed;
    if (c.removed > 0 && c.added == 0) {
        if (p >= c.position && p < end) {
            return std::nullopt;
        }
        return p >= end ? std::max(0, p + delta) : p;
    }
    if (c.removed > 0 && c.added > 0) {
        if (p >= c.position && p < end) {
            // Replacing 5 characters at 10 with 3 moves an anchor at 14 to 10 + min(4, 2) = 12,
            // the last new character.
            return c.position + std::min(p - c.position, std::max(0, c.added - 1));
        }
        return p >= end ? std::max(0, p + delta) : p;
    }
    if (c.added > 0 && p >= c.position) {
        return p + c.added;
    }
    return p;
}

void TextAnchors::begin_buffer() {
    buffering_ = true;
    held_.clear();
}

bool TextAnchors::hold(const TextChange& change) {
    if (!buffering_) {
        return false;
    }
    held_ << change;
    return true;
}

} // namespace qv
