#include "gdoc/google_docs_manager.h"

#include "app/clock.h"
#include "app/log.h"
#include "gdoc/gdoc_export_check.h"
#include "gdoc/gdoc_export_processing.h"
#include "gdoc/gdoc_html_normaliser.h"
#include "gdoc/google_doc_poller.h"
#include "gdoc/script_fingerprint.h"
#include "text/html_tree.h"

#include <QRegularExpression>
#include <QTimer>

namespace qv {

GoogleDocsManager::GoogleDocsManager(GoogleDocFetcher* fetcher, GdocSyncHooks hooks,
                                     QObject* parent)
    : QObject(parent), poller_(new GoogleDocPoller(fetcher, this)), hooks_(std::move(hooks)) {
    connect(poller_, &GoogleDocPoller::new_content, this, &GoogleDocsManager::handle_new_content);
    connect(poller_, &GoogleDocPoller::fetch_failed, this, &GoogleDocsManager::report_failure);
}

GoogleDocsManager::~GoogleDocsManager() = default;

void GoogleDocsManager::log_action(const QString& line) const {
    if (hooks_.log_action) {
        hooks_.log_action(line);
    }
}

void GoogleDocsManager::set_problem(const QString& problem) {
    if (problem_ != problem) {
        problem_ = problem;
        Q_EMIT sync_problem_changed(problem_);
    }
}

void GoogleDocsManager::report_failure(const QString& reason) {
    if (!hooks_.is_connected || !hooks_.is_connected()) {
        return;
    }
    // The program log, not only the action log: this is what an operator
    // reads when the prompt did not follow the document.
    log(QStringLiteral("[GDOC] Google Doc update failed, keeping the current script: %1")
            .arg(reason));
    set_problem(reason);
}

void GoogleDocsManager::start_sync(const DocRef& doc, bool signed_in, int interval_ms) {
    stop_sync();
    clear_pending_update();
    set_problem(QString());
    poller_->start(doc, signed_in, interval_ms);
    log_action(QStringLiteral("Started syncing with Google Doc ID: %1").arg(doc.doc_id));
}

void GoogleDocsManager::stop_sync() {
    ++generation_;
    is_processing_ = false;
    if (poller_->running()) {
        poller_->stop();
        log_action(QStringLiteral("Stopped syncing with Google Doc"));
    }
    clear_pending_update();
}

bool GoogleDocsManager::syncing() const {
    return poller_->running();
}

void GoogleDocsManager::set_current(const QString& raw_html, const QString& processed_html) {
    set_current(raw_html, processed_html, ScriptFingerprint::of_html(processed_html),
                GdocExportCheck::has_visible_text(processed_html));
}

void GoogleDocsManager::set_current(const QString& raw_html, const QString& processed_html,
                                    const QString& fingerprint, bool has_text) {
    ++generation_;
    is_processing_ = false;
    current_raw_html_ = raw_html;
    current_html_ = processed_html;
    current_script_fingerprint_ = fingerprint;
    current_has_text_ = has_text;
    clear_pending_update();
}

// An empty fingerprint counts as not yet computed and is derived from current_html_ on demand.
QString GoogleDocsManager::current_script_fingerprint() {
    if (current_script_fingerprint_.isEmpty()) {
        current_script_fingerprint_ = ScriptFingerprint::of_html(current_html_);
    }
    return current_script_fingerprint_;
}

void GoogleDocsManager::handle_new_content(const QString& incoming) {
    const double now = monotonic();
    if (is_processing_ || now - last_update_time_ < debounce_interval) {
        log_action(QStringLiteral("Skipped Google Doc update due to debounce or processing"));
        return;
    }
    if (!hooks_.is_connected() || is_updating_) {
        log_action(
            QStringLiteral("Skipped Google Doc update due to disconnected or updating state"));
        return;
    }
    // Parsing and normalising a large export takes long: a worker does it
    // from copies, and the decision is made here when it is done.
    is_processing_ = true;
    GdocPollInput in;
    in.incoming = incoming;
    in.current_raw = current_raw_html_;
    in.held_raw = pending_raw_html_.value_or(QString());
    in.scale = hooks_.zoom_scale ? hooks_.zoom_scale() : 1.0;
    const quint64 generation = generation_;
    run_off_interface_thread<GdocPollResult>(
        this, [in] { return process_gdoc_poll(in); },
        [this, generation](const GdocPollResult& r) {
            if (generation != generation_) {
                return; // stopped, restarted or replaced meanwhile
            }
            is_processing_ = false;
            last_update_time_ = monotonic();
            decide(r);
            Q_EMIT poll_handled();
        });
}

void GoogleDocsManager::decide(const GdocPollResult& r) {
    if (!hooks_.is_connected()) {
        return;
    }
    switch (r.kind) {
    case GdocPollResult::Kind::SameAsShown:
        log_action(QStringLiteral("Google Doc content unchanged, skipping update"));
        clear_pending_update();
        set_problem(QString());
        return;
    case GdocPollResult::Kind::SameAsHeld:
        // Processed once when it was held; nothing to do again.
        log_action(QStringLiteral("Google Doc change already held, not processed again"));
        set_problem(QString());
        if (!hooks_.is_scrolling()) {
            apply_pending_update();
        }
        return;
    case GdocPollResult::Kind::Failed:
        log_action(QStringLiteral("Error in handle_new_content: %1").arg(r.error));
        set_problem(r.error);
        return;
    case GdocPollResult::Kind::Processed:
        break;
    }
    for (const QString& line : r.log) {
        log_action(line);
    }
    if (current_has_text_ && !r.has_text) {
        report_failure(QStringLiteral("The document came back without any text"));
        return;
    }
    set_problem(QString());
    if (hooks_.is_scrolling()) {
        if (r.fingerprint == current_script_fingerprint()) {
            log_action(QStringLiteral(
                "Google Doc visible script unchanged while scrolling, skipping update"));
            current_raw_html_ = r.raw;
            clear_pending_update();
            return;
        }
        queue_pending_update(r);
        return;
    }
    apply(r.raw, r.processed, r.fingerprint, r.has_text, r.scaled);
}

void GoogleDocsManager::queue_pending_update(const GdocPollResult& r) {
    pending_raw_html_ = r.raw;
    pending_processed_html_ = r.processed;
    pending_script_fingerprint_ = r.fingerprint;
    pending_has_text_ = r.has_text;
    pending_scaled_html_ = r.scaled;
    pending_scale_ = r.scale;
    pending_content_hash_ = r.fingerprint;
    Q_EMIT update_pending(*pending_content_hash_);
    log_action(QStringLiteral("Google Doc changed while scrolling; update deferred"));
}

void GoogleDocsManager::apply(const QString& raw, const QString& processed,
                              const QString& fingerprint, bool has_text, const QString& scaled) {
    is_updating_ = true;
    if (processed == current_html_) {
        log_action(QStringLiteral("HTML content unchanged, skipping update"));
    } else {
        log_action(QStringLiteral("HTML content changed, updating"));
        // After the decision has finished and the updating flag is clear.
        QTimer::singleShot(0, this, [this, scaled] {
            if (hooks_.update_ui) {
                hooks_.update_ui(scaled);
            }
            log_action(QStringLiteral("Updated UI with new Google Doc content"));
        });
        current_html_ = processed;
    }
    current_raw_html_ = raw;
    current_script_fingerprint_ = fingerprint;
    current_has_text_ = has_text;
    clear_pending_update();
    is_updating_ = false;
}

bool GoogleDocsManager::apply_pending_update() {
    if (hooks_.is_scrolling()) {
        return false;
    }
    if (!pending_raw_html_) {
        clear_pending_update();
        return false;
    }
    log_action(QStringLiteral("Applying deferred Google Doc update after scrolling stopped"));
    last_update_time_ = monotonic();
    const double scale = hooks_.zoom_scale ? hooks_.zoom_scale() : 1.0;
    if (scale == pending_scale_) {
        apply(*pending_raw_html_, *pending_processed_html_, *pending_script_fingerprint_,
              pending_has_text_, pending_scaled_html_);
        return true;
    }
    // The zoom changed while the change was held: its editor copy is scaled
    // again on the worker, and applied unless something newer came first.
    const QString raw = *pending_raw_html_;
    const QString processed = *pending_processed_html_;
    const QString fingerprint = *pending_script_fingerprint_;
    const bool has_text = pending_has_text_;
    const quint64 generation = ++generation_;
    is_processing_ = true;
    run_off_interface_thread<QString>(
        this, [processed, scale] { return rescale_gdoc_html(processed, scale); },
        [this, generation, raw, processed, fingerprint, has_text](const QString& scaled) {
            if (generation != generation_) {
                return;
            }
            is_processing_ = false;
            apply(raw, processed, fingerprint, has_text, scaled);
        });
    return true;
}

void GoogleDocsManager::clear_pending_update() {
    pending_raw_html_.reset();
    pending_processed_html_.reset();
    pending_script_fingerprint_.reset();
    pending_content_hash_.reset();
    pending_scaled_html_.clear();
    Q_EMIT update_pending_cleared();
}

// Works on a parsed copy, and HTML that cannot be parsed comes back unchanged. At scale 1.5 an
// item of "12pt" becomes "18.0pt"; one without a readable size starts from 11 and becomes
// "16.5pt".
QString GoogleDocsManager::scale_list_item_sizes(const QString& processed_html, double scale) {
    HtmlTree tree = HtmlTree::parse(processed_html);
    if (!tree.is_valid()) {
        return processed_html;
    }
    static const QRegularExpression sized(
        QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*(pt|px)\\s*$"));
    for (HtmlNode li : tree.find_all(QStringLiteral("li"))) {
        const auto m = sized.match(li.style_property(QStringLiteral("font-size")));
        const double base = m.hasMatch() ? m.captured(1).toDouble() : 11.0;
        li.set_style_property(QStringLiteral("font-size"),
                              QString::number(base * scale, 'f', 1) + QStringLiteral("pt"));
    }
    return tree.to_html();
}

} // namespace qv
