#include "gdoc/google_docs_manager.h"

#include "app/clock.h"
#include "app/log.h"
#include "gdoc/gdoc_export_check.h"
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

bool GoogleDocsManager::refuse_empty(const QString& processed) {
    if (!current_has_text_ || GdocExportCheck::has_visible_text(processed)) {
        return false;
    }
    report_failure(QStringLiteral("The document came back without any text"));
    return true;
}

void GoogleDocsManager::start_sync(const DocRef& doc, bool signed_in, int interval_ms) {
    stop_sync();
    clear_pending_update();
    set_problem(QString());
    poller_->start(doc, signed_in, interval_ms);
    log_action(QStringLiteral("Started syncing with Google Doc ID: %1").arg(doc.doc_id));
}

void GoogleDocsManager::stop_sync() {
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
    current_raw_html_ = raw_html;
    current_html_ = processed_html;
    current_script_fingerprint_ = ScriptFingerprint::of_html(processed_html);
    current_has_text_ = GdocExportCheck::has_visible_text(processed_html);
    clear_pending_update();
}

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
    const QString content = GdocHtmlNormaliser::preserve_empty_lines(incoming);
    if (!current_raw_html_.isEmpty() && current_raw_html_ == content) {
        log_action(QStringLiteral("Google Doc content unchanged, skipping update"));
        clear_pending_update();
        set_problem(QString());
        last_update_time_ = now;
        return;
    }
    if (hooks_.is_scrolling()) {
        is_processing_ = true;
        QString error;
        const auto processed = GdocHtmlNormaliser::preprocess_html(
            content, [this](const QString& l) { log_action(l); }, &error);
        const QString fingerprint = processed ? ScriptFingerprint::of_html(*processed) : QString();
        is_processing_ = false;
        if (!processed) {
            log_action(
                QStringLiteral("Error checking Google Doc content while scrolling: %1").arg(error));
            set_problem(error);
            last_update_time_ = now;
            return;
        }
        if (refuse_empty(*processed)) {
            last_update_time_ = now;
            return;
        }
        set_problem(QString());
        if (fingerprint == current_script_fingerprint()) {
            log_action(QStringLiteral(
                "Google Doc visible script unchanged while scrolling, skipping update"));
            current_raw_html_ = content;
            clear_pending_update();
            last_update_time_ = now;
            return;
        }
        queue_pending_update(content, *processed, fingerprint);
        last_update_time_ = now;
        return;
    }
    process_content_for_ui(content, now, std::nullopt, std::nullopt);
}

void GoogleDocsManager::queue_pending_update(const QString& content, const QString& processed,
                                             const QString& fingerprint) {
    pending_raw_html_ = content;
    pending_processed_html_ = processed;
    pending_script_fingerprint_ = fingerprint;
    pending_content_hash_ =
        !fingerprint.isEmpty()
            ? fingerprint
            : ScriptFingerprint::content_hash(processed.isEmpty() ? content : processed);
    Q_EMIT update_pending(*pending_content_hash_);
    log_action(QStringLiteral("Google Doc changed while scrolling; update deferred"));
}

bool GoogleDocsManager::process_content_for_ui(const QString& content, double now,
                                               std::optional<QString> processed,
                                               std::optional<QString> fingerprint) {
    if (is_processing_) {
        log_action(
            QStringLiteral("Skipped Google Doc update because processing is already active"));
        return false;
    }
    is_processing_ = true;
    is_updating_ = true;
    bool reloaded = false;
    QString error;
    if (!processed) {
        processed = GdocHtmlNormaliser::preprocess_html(
            content, [this](const QString& l) { log_action(l); }, &error);
    }
    if (!processed) {
        log_action(QStringLiteral("Error in handle_new_content: %1").arg(error));
        set_problem(error);
    } else if (refuse_empty(*processed)) {
        clear_pending_update();
    } else {
        set_problem(QString());
        if (!fingerprint) {
            fingerprint = ScriptFingerprint::of_html(*processed);
        }
        if (*processed == current_html_) {
            log_action(QStringLiteral("HTML content unchanged, skipping update"));
            current_raw_html_ = content;
            current_script_fingerprint_ = *fingerprint;
            clear_pending_update();
        } else {
            log_action(QStringLiteral("HTML content changed, updating"));
            const double scale = hooks_.zoom_scale ? hooks_.zoom_scale() : 1.0;
            const QString scaled = scale_list_item_sizes(*processed, scale);
            // After the decision has finished and the updating flag is clear.
            QTimer::singleShot(0, this, [this, scaled] {
                if (hooks_.update_ui) {
                    hooks_.update_ui(scaled);
                }
                log_action(QStringLiteral("Updated UI with new Google Doc content"));
            });
            current_html_ = *processed;
            current_script_fingerprint_ = *fingerprint;
            current_has_text_ = current_has_text_ || GdocExportCheck::has_visible_text(*processed);
            current_raw_html_ = content;
            clear_pending_update();
            reloaded = true;
        }
    }
    is_processing_ = false;
    is_updating_ = false;
    last_update_time_ = now;
    return reloaded;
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
    return process_content_for_ui(*pending_raw_html_, monotonic(), pending_processed_html_,
                                  pending_script_fingerprint_);
}

void GoogleDocsManager::clear_pending_update() {
    pending_raw_html_.reset();
    pending_processed_html_.reset();
    pending_script_fingerprint_.reset();
    pending_content_hash_.reset();
    Q_EMIT update_pending_cleared();
}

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
