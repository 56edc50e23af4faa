#pragma once

#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSlider>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QScrollArea;
class QHBoxLayout;
class QTimer;
class QVBoxLayout;

namespace qv {

class PresetCardWidget;
class PresidentialMarkerManager;
class StandConnection;
class StandContainer;
class StandMovePipeline;
class StandNamesStore;
class ZivaDirivavController;
class ZivaDirivavStatusLabel;

// What the stands panel is given by the window that opens it.
struct PresidentialsContext {
    ZivaDirivavController* controller = nullptr;
    PresidentialMarkerManager* markers = nullptr;
    // The main window's standard font (else the application font).
    std::optional<QFont> base_font;
    std::function<void(const QString&)> action_logger;
    // The editor position the main window last remembered, if any.
    std::function<std::optional<int>()> remembered_cursor;
};

// One stand column's widgets.
struct StandRecord {
    int stand_id = 0;
    QString pole_id;
    QString default_name;
    int name_box_width = 115;
    QPointer<StandContainer> frame;
    QPointer<QSlider> slider;
    QPointer<QLineEdit> value_field;
    QPointer<QLineEdit> name_field;
};

// The stands panel: one column per shown stand (height, slider, nudges,
// name), the connection status, "Make Preset", "Send commands to stands",
// "Lower All Stands" and the preset cards. Connection and detection live in
// StandConnection, the way to the motors in StandMovePipeline; this class is
// the window and what its widgets do.
class PresidentialsDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int HAPPY_STAND_WIDTH_PX = 125;
    static constexpr int PANEL_SWAP_THRESHOLD_PX = 40;
    static constexpr int STAND_SPACING_PX = 8;
    static constexpr int EXTRA_WIDTH_PX = 24;
    static constexpr int BASE_SLIDER_HEIGHT = 140;

    explicit PresidentialsDialog(PresidentialsContext context, QWidget* parent = nullptr);
    ~PresidentialsDialog() override;

    StandConnection* connection() const { return connection_; }
    StandMovePipeline* pipeline() const { return pipeline_; }

    // ---- called by the main window and the markers ----
    void handle_app_active();
    QString get_stand_display_name(int stand_id) const;
    void apply_presidential_marker_moves(const QMap<int, int>& moves);
    void set_active_preset(const QString& preset_id, const QString& source = QStringLiteral("user"),
                           bool apply_heights = true);
    // A fired marker: its heights become the desired ones and its preset the
    // active one (the moves went out just before).
    void on_marker_fired(const QString& preset_id);
    void set_desired_inches(int stand_id, int inches);
    int max_visible_stands() const;

    // ---- stands ----
    QList<int> get_ui_stand_ids() const;
    QList<int> get_display_stand_order_ids() const;
    QString get_stand_name_by_id(int stand_id) const;
    int get_stand_slider_width(int stand_id) const;
    void reorder_stands(int dragged_id, int target_id, bool after = false);
    void swap_stand_with_neighbor(int stand_id, int direction);
    void rebuild_stands_layout();
    const StandRecord* stand(int stand_id) const;
    QList<int> stand_list_order() const;

    // ---- the send switch, buttons and presets ----
    void on_enable_toggled(bool checked);
    void on_lower_all_stands_clicked();
    void on_make_preset_clicked();
    void refresh_presets_from_manager();
    QString active_preset_id() const { return active_preset_id_; }
    QList<PresetCardWidget*> preset_cards() const;
    void enforce_presidentials_width_rules();
    int width_for_columns(int columns) const;

    QPushButton* send_button() const { return send_button_; }
    QPushButton* lower_all_button() const { return lower_all_button_; }
    QPushButton* make_preset_button() const { return make_preset_button_; }
    QPushButton* refresh_button() const { return refresh_button_; }
    ZivaDirivavStatusLabel* status_label() const { return status_label_; }
    QListWidget* preset_list() const { return preset_list_; }
    QLabel* finding_overlay() const { return finding_overlay_; }
    bool resized_by_user() const { return resized_by_user_; }

Q_SIGNALS:
    // The panel closed; its owner forgets it.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void log_action(const QString& text) const;
    void build_fonts();
    void build_window();
    void build_stand_sections();
    StandRecord make_stand_section(int stand_id, const QString& pole_id);
    void wire_connection();
    void after_first_turn();
    void fix_slider_heights();
    void fit_stand_area_height();
    void apply_initial_geometry();
    void apply_send_look(bool checked);
    void on_send_blink();
    void on_slider_changed(int stand_id, int value);
    void on_slider_released(int stand_id);
    void on_value_edited(int stand_id);
    void on_nudge(int stand_id, int delta);
    void on_stand_name_changed(int stand_id, const QString& text);
    void sync_all_preset_cards_to_stand_order();
    void refresh_card_highlights();
    void select_card_row(const QString& preset_id);
    void fit_preset_list_height();
    void queue_card_row_heights();
    // A panel that grew past the screen's edge moves back onto it.
    void keep_on_screen();
    void add_preset_card(const QString& preset_id);
    void on_preset_rows_moved();
    void on_card_clicked(PresetCardWidget* card);
    void mark_at_cursor(const QString& preset_id);
    void delete_preset(const QString& preset_id);
    void show_notice(const QString& text);
    void update_overlay(bool shown);
    void place_overlay();
    void queue_width_check();
    void queue_keep_on_screen();
    // Where the controls sit in the window, for the usage log (and the
    // end-to-end tests, which click them); once per settled layout.
    void queue_layout_report();
    void report_layout();
    void queue_row_fit();
    bool is_control(QWidget* w, QWidget* frame) const;
    QMap<int, int> preset_heights(const QString& preset_id) const;

    PresidentialsContext context_;
    QPointer<ZivaDirivavController> controller_;
    QPointer<PresidentialMarkerManager> markers_;
    StandConnection* connection_ = nullptr;
    StandMovePipeline* pipeline_ = nullptr;
    StandNamesStore* names_ = nullptr;

    QFont base_font_;
    QFont small_font_;

    QVBoxLayout* main_layout_ = nullptr;
    QPushButton* refresh_button_ = nullptr;
    ZivaDirivavStatusLabel* status_label_ = nullptr;
    QScrollArea* stand_area_ = nullptr;
    QWidget* stand_row_widget_ = nullptr;
    QHBoxLayout* stand_row_ = nullptr;
    QLabel* finding_overlay_ = nullptr;
    QWidget* presets_container_ = nullptr;
    QPushButton* make_preset_button_ = nullptr;
    QPushButton* send_button_ = nullptr;
    QPushButton* lower_all_button_ = nullptr;
    QListWidget* preset_list_ = nullptr;
    QTimer* send_blink_timer_ = nullptr;
    bool send_blink_on_ = false;

    // The stand list in display order (all fifteen); only shown ones are in the row.
    QList<StandRecord> stands_;
    QList<int> shown_ids_;
    QString active_preset_id_;

    // Reorder gesture.
    QPointer<StandContainer> drag_frame_;
    int drag_stand_id_ = 0;
    int drag_start_x_ = 0;

    bool initial_width_applied_ = false;
    bool initial_geometry_done_ = false;
    bool resized_by_user_ = false;
    bool width_check_queued_ = false;
    bool keep_on_screen_queued_ = false;
    bool layout_report_queued_ = false;
    bool card_heights_queued_ = false;
    QString last_layout_report_;
    bool applying_geometry_ = false;
};

} // namespace qv
