#pragma once

#include "presidentials/stand_detection_state.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTimer;

namespace qv {

class ZivaDirivavController;

// The stands panel's connection and detection logic: connects and reconnects
// through the stand link, runs the bus handshake with its retries, confirms
// every shown stand every two seconds (two misses in a row drop one; a full
// stable detection every sixth pass adds new ones) and decides which stands
// the panel shows. Everything waits on timers and the link's completion
// callbacks: no step blocks or nests the event loop.
class StandConnection : public QObject {
    Q_OBJECT
public:
    static constexpr int DETECTION_TICK_MS = 2000;
    static constexpr int FINDING_TIMEOUT_MS = 10000;
    static constexpr int RECONNECT_DELAY_MS = 350;
    static constexpr int REOPEN_DELAY_MS = 250;
    static constexpr int ZERO_THRESHOLD = 2;
    static constexpr int FULL_SCAN_EVERY = 6;
    static constexpr int HOLD_OFF_MS = 300;
    static constexpr int HANDSHAKE_ATTEMPTS = 4;

    StandConnection(ZivaDirivavController* controller, QObject* parent = nullptr);
    ~StandConnection() override;

    // ---- what the panel plugs in ----
    std::function<void(const QString&)> action_logger;
    std::function<bool()> panel_visible;
    // True while the move pipeline wants detection held back (sliders being
    // moved by the panel, a manual change or a reconcile send just now).
    std::function<bool()> moves_hold_detection;
    std::function<bool()> sending_checked;

    StandDetectionState detection;

    // The finding overlay and the initial connect (once per panel).
    void start();
    // Stops every timer (the panel is closing).
    void stop();
    void start_detection_tick();
    void stop_detection_tick();

    bool attempt_connect(const QString& context);
    void on_status_clicked();
    void on_refresh_stands_clicked();
    void handle_app_active();
    bool rehandshake_due();

    void start_handshake_sequence(const QString& context, bool allow_reopen);
    void autodetect_stands_tick();
    void scan_for_stands(bool background, std::function<void()> done = {});
    void autodetect_pass(std::function<void()> done = {});
    void update_prez_status_ui();
    void commit_detected_ui_ids(const QList<int>& new_ids);

    QList<int> get_ui_stand_ids() const { return detection.shown_ids(); }
    QList<int> get_detected_stand_ids() const;
    bool force_zero() const;
    bool connected() const;
    bool handshake_in_progress() const { return handshake_in_progress_; }
    bool scan_in_progress() const { return scan_in_progress_; }
    bool autodetect_running() const { return autodetect_running_; }
    bool overlay_shown() const { return overlay_shown_; }
    QTimer* detection_timer() const { return detection_timer_; }
    int real_count() const;

Q_SIGNALS:
    // "Stands: {count}" (or that the adapter is gone) and its colour.
    void status_changed(const QString& text, const QString& color);
    // The serial adapter itself went away (its path).
    void adapter_lost(const QString& adapter);
    // The panel rebuilds its stand row and re-orders the preset cards.
    void shown_ids_changed(const QList<int>& ids);
    void overlay_changed(bool shown);
    void width_check_wanted();

private:
    void log_action(const QString& text) const;
    void start_finding_overlay();
    void on_finding_timeout();
    void apply_overlay(int real);
    void set_status(int real);
    void run_handshake_attempt(int k, quint64 sequence);
    void on_attempt_done(int k, bool ok, quint64 sequence);
    void end_handshake();
    void cancel_attempt_timers();
    void schedule_reopen_handshake();
    void probe_next(QList<int> ids, int index, QList<int> responders,
                    std::function<void(bool, QList<int>)> done);
    void confirmed_probe(int stand_id, std::function<void(std::optional<bool>)> done);
    void finish_pass(const QList<int>& responders, std::function<void()> done);
    QList<int> what_would_show(const QList<int>& ids) const;
    bool hold_off() const;

    QPointer<ZivaDirivavController> controller_;
    QTimer* detection_timer_ = nullptr;
    QTimer* finding_timer_ = nullptr;
    QList<QTimer*> attempt_timers_;
    QString handshake_context_;
    bool allow_reopen_ = false;
    bool handshake_in_progress_ = false;
    bool reopen_attempted_ = false;
    bool initial_connect_attempted_ = false;
    bool attempt_running_ = false;
    QList<int> queued_attempts_;
    quint64 handshake_sequence_ = 0;
    bool scan_in_progress_ = false;
    bool autodetect_running_ = false;
    bool first_scan_in_progress_ = true;
    bool overlay_shown_ = false;
    int zero_streak_ = 0;
    double last_responder_s_ = 0.0;
    int full_scan_counter_ = 0;
    QList<int> last_refresh_shown_;
    bool refreshed_once_ = false;
};

} // namespace qv
