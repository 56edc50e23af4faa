#pragma once

#include "gdoc/google_doc_fetcher.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace qv {

class GoogleDocPoller;
struct GdocPollResult;

// What the sync asks of the rest of the program.
struct GdocSyncHooks {
    std::function<bool()> is_connected;
    std::function<bool()> is_scrolling;
    // current zoom / 100 times the prompt's screen-density factor.
    std::function<double()> zoom_scale;
    // Puts the HTML into the editor and its twin and rebuilds the prompt.
    std::function<void(const QString& html)> update_ui;
    std::function<void(const QString& line)> log_action;
};

// Keeps a connected script in step with its Google Doc. Each poll is compared
// with the version shown; a change that alters what the talent sees (the
// fingerprint) reloads the script at once, except while the prompt scrolls:
// then the newest such change is held and announced, and applied when
// scrolling stops. Changes the fingerprint ignores are absorbed silently.
class GoogleDocsManager : public QObject {
    Q_OBJECT
public:
    GoogleDocsManager(GoogleDocFetcher* fetcher, GdocSyncHooks hooks, QObject* parent = nullptr);
    ~GoogleDocsManager() override;

    void start_sync(const DocRef& doc, bool signed_in, int interval_ms = 5000);
    void stop_sync();
    bool syncing() const;
    GoogleDocPoller* poller() const { return poller_; }

    // The starting point of a connection: the version now shown (its
    // fingerprint and whether it has text, when already worked out).
    void set_current(const QString& raw_html, const QString& processed_html);
    void set_current(const QString& raw_html, const QString& processed_html,
                     const QString& fingerprint, bool has_text);

    // One poll's export HTML: processed on a worker, decided when done
    // (poll_handled). A poll arriving meanwhile is skipped.
    void handle_new_content(const QString& content);
    // Applies the held change unless the prompt still scrolls.
    bool apply_pending_update();
    void clear_pending_update();
    bool has_pending_update() const { return pending_raw_html_.has_value(); }

    // Scales the list items' font sizes of processed HTML for the editor copy.
    static QString scale_list_item_sizes(const QString& processed_html, double scale);

    const QString& current_html() const { return current_html_; }
    const QString& current_raw_html() const { return current_raw_html_; }
    QString current_script_fingerprint();
    bool is_updating() const { return is_updating_; }
    // A poll's export is being processed on the worker.
    bool is_processing() const { return is_processing_; }
    const QString& sync_problem() const { return problem_; }

    // One poll brought no usable document.
    void report_failure(const QString& reason);

    // Minimum seconds between two decisions.
    double debounce_interval = 1.0;

Q_SIGNALS:
    // A visible change is held (hash: its fingerprint).
    void update_pending(const QString& hash);
    void update_pending_cleared();
    // Why the last poll's document was not used (the shown script stays and
    // the next poll tries again), or empty once a poll succeeds again.
    void sync_problem_changed(const QString& problem);
    // A poll's export was processed and decided on.
    void poll_handled();

private:
    void log_action(const QString& line) const;
    void set_problem(const QString& problem);
    void decide(const GdocPollResult& result);
    void apply(const QString& raw, const QString& processed, const QString& fingerprint,
               bool has_text, const QString& scaled);
    void queue_pending_update(const GdocPollResult& result);

    GoogleDocPoller* poller_;
    GdocSyncHooks hooks_;
    QString current_html_;
    QString current_script_fingerprint_;
    QString current_raw_html_;
    std::optional<QString> pending_raw_html_;
    std::optional<QString> pending_processed_html_;
    std::optional<QString> pending_script_fingerprint_;
    std::optional<QString> pending_content_hash_;
    bool pending_has_text_ = false;
    QString pending_scaled_html_;
    double pending_scale_ = 1.0;
    // Results of work started before a stop, restart or new start are dropped.
    quint64 generation_ = 0;
    double last_update_time_ = -1e18;
    bool is_processing_ = false;
    bool is_updating_ = false;
    bool current_has_text_ = false;
    QString problem_;
};

} // namespace qv
