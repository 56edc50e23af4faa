// Where the pills go: beside their characters, groups stacked sideways, no
// two pills on top of each other.
#include "presidentials/presidential_marker_manager.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>

namespace qv {

namespace {

// Left bound of the search inside a lane: the lane grows to what is used.
constexpr int UNBOUNDED_LEFT = -1'000'000;

QSize pill_size(const PresidentialMarkerWidget* w) {
    if (w && w->width() > 0 && w->height() > 0) {
        return w->size();
    }
    if (w && w->sizeHint().isValid()) {
        return w->sizeHint();
    }
    return QSize(32, 32);
}

} // namespace

int PresidentialMarkerManager::bucket(int y) const {
    if (line_tolerance_px <= 0) {
        return int(std::nearbyint(double(y)));
    }
    return int(std::nearbyint(double(y) / line_tolerance_px));
}

int PresidentialMarkerManager::find_free_x(int w, int h, int desired_x, int y, int lowest,
                                           int highest, int direction, bool pack_left) const {
    const int step = w + stack_gap;
    // Every bucket the pill's height spans, and one more on each side, so
    // pills of neighbouring lines closer than a pill's height never overlap.
    const int first = bucket(y - marker_size) - 1;
    const int last = bucket(y + h) + 1;
    int candidate = desired_x;
    int clamped = std::clamp(candidate, lowest, highest);
    for (int attempt = 0; attempt < 20; ++attempt) {
        clamped = std::clamp(candidate, lowest, highest);
        const QRect want(clamped, y, w, h);
        // Leftmost edge among the pills in the way (for packing leftwards).
        int blocker_left = INT_MAX;
        for (int b = first; b <= last; ++b) {
            const auto it = occupied_.constFind(b);
            if (it == occupied_.constEnd()) {
                continue;
            }
            for (const QRect& r : *it) {
                if (r.intersects(want)) {
                    blocker_left = std::min(blocker_left, r.left());
                }
            }
        }
        if (blocker_left == INT_MAX) {
            return clamped;
        }
        // In a lane the pill moves to just left of what is in the way, so
        // pills pack; beside the text it steps by its own width.
        candidate = pack_left ? blocker_left - stack_gap - w : clamped + direction * step;
    }
    return clamped;
}

void PresidentialMarkerManager::reposition_all_markers() {
    QWidget* parent = pill_parent();
    if (layout_holds_ > 0) {
        held_layout_pending_ = true;
        return;
    }
    if (!editor || !parent || laying_out_) {
        return;
    }
    laying_out_ = true;
    occupied_.clear();
    QTextDocument* doc = editor->document();
    const bool in_lane = !lane_.isNull();
    const int area_w = parent->width();
    const int vp_w = editor->viewport()->width();

    // (position or block start, 0 for an empty line / 1 for a text position)
    std::map<std::pair<int, int>, QVector<int>> groups;
    gate_->begin_pass();
    for (int i = 0; i < markers.size(); ++i) {
        const int raw = markers.at(i).pos;
        if (!gate_->placeable(clamp_position(raw))) {
            if (PresidentialMarkerWidget* waiting = markers.at(i).widget) {
                waiting->hide();
            }
            continue;
        }
        const QTextBlock block = doc->findBlock(raw);
        if (block.isValid() && block.text().trimmed().isEmpty()) {
            groups[{block.position(), 0}].append(i);
        } else {
            groups[{clamp_position(raw), 1}].append(i);
        }
    }

    int needed = 0;
    for (auto& [key, members] : groups) {
        std::stable_sort(members.begin(), members.end(), [this](int a, int b) {
            const int c = QString::compare(markers.at(a).preset_id, markers.at(b).preset_id);
            return c != 0 ? c < 0 : a < b;
        });
        const bool empty_line = key.second == 0;
        QTextCursor cursor(doc);
        cursor.setPosition(clamp_position(markers.at(members.first()).pos));
        const QRect r = editor->cursorRect(cursor);
        const QSize first = pill_size(markers.at(members.first()).widget);
        const int w = first.width();
        const int n = members.size();
        const int spacing = w + stack_gap;
        // In a lane the group is laid from the text edge outwards, each pill
        // left of its right neighbour by its own width and the gap, so the
        // last one (by preset id) ends next to the text.
        int right_neighbour_x = area_w - 2 + stack_gap;
        for (int k = 0; k < n; ++k) {
            const int i = in_lane ? n - 1 - k : k;
            PresidentialMarkerWidget* widget = markers.at(members.at(i)).widget;
            if (!widget) {
                continue;
            }
            const QSize own = pill_size(widget);
            int x = 0;
            int y = 0;
            if (in_lane) {
                y = r.top() + (r.height() - own.height()) / 2;
                const int desired = right_neighbour_x - stack_gap - own.width();
                x = find_free_x(own.width(), own.height(), desired, y, UNBOUNDED_LEFT,
                                area_w - own.width() - 2, -1, true);
                right_neighbour_x = x;
                needed = std::max(needed, area_w - x + 2);
            } else {
                const int base_x = std::max(r.x() - w, 2);
                int desired = 0;
                if (empty_line) {
                    const int direction = base_x < vp_w / 2 ? 1 : -1;
                    desired = base_x + direction * i * spacing;
                } else {
                    desired = base_x - (n - 1) * spacing + i * spacing;
                }
                y = r.y() - own.height() / 2;
                const int direction = desired < vp_w / 2 ? 1 : -1;
                x = find_free_x(own.width(), own.height(), desired, y, 2,
                                std::max(2, vp_w - own.width() - 2), direction, false);
            }
            if (widget->pos() != QPoint(x, y)) {
                widget->move(x, y);
            }
            if (!widget->isVisible()) {
                widget->show();
            }
            occupied_[bucket(y)].append(QRect(QPoint(x, y), own));
        }
    }
    gate_->end_pass();
    laying_out_ = false;

    if (in_lane) {
        // While pills wait for the layout the lane only grows: the pass
        // that places the last of them may narrow it.
        const bool shrink = marker_set_changed_ && !gate_->waiting();
        if (shrink) {
            marker_set_changed_ = false;
        }
        lane_needed_px_ = markers.isEmpty() ? 0 : needed;
        if (lane_needed_px_ > area_w || (shrink && lane_needed_px_ != area_w)) {
            Q_EMIT lane_width_wanted(lane_needed_px_);
            if (lane_ && lane_->width() != area_w) {
                reposition_all_markers();
            }
        }
    }
}

} // namespace qv
