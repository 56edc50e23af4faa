#pragma once

namespace qv {

// What every kind of mark does when one of its marks goes.

// Its badge is hidden and forgets its manager at once, and is deleted later:
// the badge may be the sender of the event that got here.
template <class Badge>
void retire_badge(Badge* badge) {
    if (!badge) {
        return;
    }
    badge->hide();
    badge->manager = nullptr;
    badge->deleteLater();
}

// The selected index once the mark at `removed` is gone: none when it was
// the selected one, one lower when it stood before it.
inline int selection_after_removal(int selected, int removed) {
    if (selected == removed) {
        return -1;
    }
    return selected > removed ? selected - 1 : selected;
}

} // namespace qv
