#pragma once

#include <QKeySequence>
#include <QLineEdit>

#include <optional>

class QTimer;

namespace qv {

// A field that records one key combination as the user types it: a click
// or a key starts listening, the keys typed within 300 ms of each other
// make the combination, Escape cancels, Backspace or Delete clears. A
// reserved combination or one without Control/Meta (Command/Control on
// macOS) is refused with a warning tooltip and the old one stays.
class HotkeyCaptureEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int CAPTURE_MS = 300;
    static constexpr int WARNING_DELAY_MS = 1000;
    static constexpr int WARNING_SHOWN_MS = 2500;
    static constexpr int MIN_POINT_SIZE = 8;

    explicit HotkeyCaptureEdit(QWidget* parent = nullptr);

    // Also the sequence a cancelled capture returns to.
    void setKeySequence(const QKeySequence& sequence);
    QKeySequence keySequence() const { return sequence_; }
    bool is_listening() const { return listening_; }
    // The warning waiting to be shown (empty when none).
    QString pending_warning() const { return pending_warning_; }
    // The style the field has when it neither listens nor is marked.
    QString normal_style() const { return normal_style_; }

    // One point size shared by the hotkey fields; null: the base font's.
    void set_shared_point_size(std::optional<int> size);
    // The largest size, from the base font's down to 8, at which the text
    // (or the placeholder) fits the field.
    int fitting_point_size() const;

Q_SIGNALS:
    void capture_listening_changed(bool listening);
    // The sequence was set, captured, cancelled or cleared.
    void key_sequence_changed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void start_listening();
    void stop_listening();
    void finish_capture();
    void settle(const QKeySequence& sequence);
    void add_modifiers(const QKeyEvent* event);
    void show_sequence();
    void schedule_warning(const QString& text);
    void clear_warning();

    QKeySequence sequence_;
    QKeySequence previous_;
    bool listening_ = false;
    int last_key_ = 0;
    int modifiers_ = 0;
    QString pending_warning_;
    QTimer* capture_timer_ = nullptr;
    QTimer* warning_timer_ = nullptr;
    QFont base_font_;
    QString normal_style_;
};

} // namespace qv
