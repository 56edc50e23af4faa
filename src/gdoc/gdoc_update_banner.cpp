/*
 * Tracks one held-back document change by its content hash and shows or hides the banner for it.
 * Dismissing hides the banner but leaves the change pending, while clearing forgets the change,
 * its hash and the dismissal.
 */
#include "gdoc/gdoc_update_banner.h"

#include <QFrame>
#include <QPushButton>
#include <QTimer>

namespace qv {

GdocUpdateBanner::GdocUpdateBanner(QFrame* banner, QPushButton* ok,
                                   std::function<void()> adjust_height,
                                   std::function<void(const QString&)> log_action, QObject* parent)
    : QObject(parent), banner_(banner), adjust_height_(std::move(adjust_height)),
      log_action_(std::move(log_action)) {
    if (ok) {
        connect(ok, &QPushButton::clicked, this, &GdocUpdateBanner::dismiss);
    }
}

bool GdocUpdateBanner::shown() const {
    return banner_ && !banner_->isHidden();
}

void GdocUpdateBanner::mark_pending(const QString& content_hash) {
    // A new hash cancels an earlier dismissal. After "a" is dismissed, marking "a" again stays
    // hidden, while marking "b" shows the banner. An empty hash leaves the stored hash and the
    // dismissal as they are.
    if (!content_hash.isEmpty() && content_hash != hash_) {
        hash_ = content_hash;
        dismissed_ = false;
    } else if (hash_.isEmpty()) {
        hash_ = content_hash;
    }
    pending_ = true;
    if (!dismissed_) {
        set_visible(true);
    }
}

void GdocUpdateBanner::clear_pending() {
    pending_ = false;
    hash_.clear();
    dismissed_ = false;
    set_visible(false);
}

void GdocUpdateBanner::dismiss() {
    dismissed_ = true;
    set_visible(false);
    if (log_action_) {
        log_action_(QStringLiteral("Dismissed deferred Google Doc update warning"));
    }
}

void GdocUpdateBanner::set_visible(bool visible) {
    // shown() tests isHidden(), not isVisible(), so the comparison also holds while the parent
    // window is not on screen.
    if (!banner_ || shown() == visible) {
        return;
    }
    banner_->setVisible(visible);
    if (adjust_height_) {
        // The height is adjusted on the next event loop turn, after the current call has unwound;
        // with this as context, the call is dropped if the banner object is destroyed first.
        QTimer::singleShot(0, this, [this] { adjust_height_(); });
    }
}

} // namespace qv
