/*
 * Records a keyboard shortcut in a read-only line edit. A click or key press starts listening, and
 * key events then gather modifiers and the latest ordinary key while restarting a single-shot
 * timer. When the timer runs out or focus leaves, the combination is checked and either kept or
 * replaced by the previous one. Every outcome goes through settle, which stores the sequence, ends
 * listening and notifies.
 */
#include "settings_dialog/hotkey_capture_edit.h"

#include "app/app_info.h"
#include "hotkeys/hotkey_rules.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QTimer>
#include <QToolTip>

namespace qv {

namespace {
constexpr int TEXT_MARGIN = 6;

// Zero means an ordinary key, which is how keyPressEvent decides what may become the main key.
int modifier_of_key(int key) {
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Meta:
        return Qt::MetaModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    default:
        return 0;
    }
}
} // namespace

HotkeyCaptureEdit::HotkeyCaptureEdit(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
    setProperty("is_hotkey_capture", true);
    setContextMenuPolicy(Qt::NoContextMenu);
    setTextMargins(TEXT_MARGIN, 0, TEXT_MARGIN, 0);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // The font and style are saved before anything changes them, so later sizing and the listening
    // border start from the originals.
    base_font_ = font();
    normal_style_ = styleSheet();
    capture_timer_ = new QTimer(this);
    capture_timer_->setSingleShot(true);
    capture_timer_->setInterval(CAPTURE_MS);
    connect(capture_timer_, &QTimer::timeout, this, &HotkeyCaptureEdit::finish_capture);
    warning_timer_ = new QTimer(this);
    warning_timer_->setSingleShot(true);
    warning_timer_->setInterval(WARNING_DELAY_MS);
    connect(warning_timer_, &QTimer::timeout, this, [this] {
        if (!pending_warning_.isEmpty()) {
            QToolTip::showText(mapToGlobal(rect().bottomLeft() + QPoint(0, 4)), pending_warning_,
                               this, QRect(), WARNING_SHOWN_MS);
        }
    });
}

void HotkeyCaptureEdit::setKeySequence(const QKeySequence& sequence) {
    sequence_ = sequence;
    // Also becomes the value that Escape or a rejected shortcut goes back to.
    previous_ = sequence;
    show_sequence();
    Q_EMIT key_sequence_changed();
}

void HotkeyCaptureEdit::show_sequence() {
    const HotkeyParts parts = hotkey_parts_from_sequence(sequence_, IS_MAC);
    setText(format_hotkey_text(parts.modifiers, parts.key));
    setCursorPosition(0);
}

void HotkeyCaptureEdit::set_shared_point_size(std::optional<int> size) {
    // Starting from the saved font keeps repeated calls from building on each other, and an empty
    // size restores the original.
    QFont f = base_font_;
    if (size && *size > 0) {
        f.setPointSize(*size);
    }
    setFont(f);
}

// Tries sizes from the base font downwards and returns the first that fits. With side margins of 6
// each, a width of 150 leaves 132 pixels for the text. The minimum is returned without measuring,
// so very long text may still be cut off.
int HotkeyCaptureEdit::fitting_point_size() const {
    const QString shown = text().isEmpty() ? placeholderText() : text();
    const QMargins margins = textMargins();
    // The frame takes a little beyond the text margins.
    const int room = width() - margins.left() - margins.right() - 6;
    // pointSize() is -1 for a font sized in pixels, in which case the minimum is used.
    const int largest = base_font_.pointSize() > 0 ? base_font_.pointSize() : MIN_POINT_SIZE;
    for (int size = largest; size > MIN_POINT_SIZE; --size) {
        QFont f = base_font_;
        f.setPointSize(size);
        if (QFontMetrics(f).horizontalAdvance(shown) <= room) {
            return size;
        }
    }
    return MIN_POINT_SIZE;
}

void HotkeyCaptureEdit::start_listening() {
    clear_warning();
    if (!listening_) {
        listening_ = true;
        Q_EMIT capture_listening_changed(true);
    }
    // sequence_ stays unchanged until settle, so clicking again in the middle of a capture
    // discards the pressed keys but keeps the right value to restore.
    previous_ = sequence_;
    last_key_ = 0;
    modifiers_ = 0;
    // The timer starts again only with a key event, so an untouched field keeps listening until it
    // loses focus.
    capture_timer_->stop();
    setStyleSheet(normal_style_ + QStringLiteral("border: 2px solid #3A7BFF;"));
    setPlaceholderText(QStringLiteral("Press shortcut..."));
    setText(QString());
}

void HotkeyCaptureEdit::stop_listening() {
    capture_timer_->stop();
    const bool was = listening_;
    listening_ = false;
    setStyleSheet(normal_style_);
    setPlaceholderText(QString());
    if (was) {
        Q_EMIT capture_listening_changed(false);
    }
}

// Modifiers only add up during a capture, and releases count too. Pressing and releasing Control
// and then pressing K before the timer runs out therefore gives Control+K. The key itself is added
// because the event's modifier state may not include the modifier key that caused it.
void HotkeyCaptureEdit::add_modifiers(const QKeyEvent* event) {
    modifiers_ |= int(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier |
                                            Qt::AltModifier | Qt::ShiftModifier));
    modifiers_ |= modifier_of_key(event->key());
}

void HotkeyCaptureEdit::keyPressEvent(QKeyEvent* event) {
    // Accepted at once so the key doesn't travel on to a parent, where Escape could close a
    // dialog.
    event->accept();
    if (event->isAutoRepeat()) {
        return;
    }
    if (!listening_) {
        // Must come before add_modifiers, since it resets the gathered keys.
        start_listening();
    }
    const int key = event->key();
    if (key == Qt::Key_Escape) {
        settle(previous_);
        return;
    }
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        clear_warning();
        settle(QKeySequence());
        return;
    }
    add_modifiers(event);
    if (modifier_of_key(key) == 0 && key != 0 && key != Qt::Key_unknown) {
        // The latest ordinary key wins: Control+A followed by B in the same capture gives
        // Control+B.
        last_key_ = key;
    }
    capture_timer_->start();
}

void HotkeyCaptureEdit::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
    if (!listening_ || event->isAutoRepeat()) {
        return;
    }
    add_modifiers(event);
    capture_timer_->start();
}

void HotkeyCaptureEdit::mousePressEvent(QMouseEvent* event) {
    QLineEdit::mousePressEvent(event);
    start_listening();
}

void HotkeyCaptureEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (listening_) {
        // Settles at once with the keys pressed so far; settle also stops the timer, so the
        // capture can't finish twice.
        finish_capture();
    }
}

void HotkeyCaptureEdit::inputMethodEvent(QInputMethodEvent* event) {
    event->ignore();
}

void HotkeyCaptureEdit::settle(const QKeySequence& sequence) {
    // The sequence first: whoever hears that listening ended reads it.
    sequence_ = sequence;
    stop_listening();
    show_sequence();
    Q_EMIT key_sequence_changed();
}

void HotkeyCaptureEdit::finish_capture() {
    // Modifiers alone are not a shortcut, so the old one returns without a warning.
    if (last_key_ == 0) {
        settle(previous_);
        return;
    }
    // Qt keeps key codes and modifier flags in separate bits, so OR joins them into one
    // combination.
    const QKeySequence candidate(modifiers_ | last_key_);
    const HotkeyParts parts = hotkey_parts_from_sequence(candidate, IS_MAC);
    if (hotkey_is_reserved(parts.modifiers, parts.key, IS_MAC)) {
        settle(previous_);
        schedule_warning(QStringLiteral("%1 is reserved. Choose another shortcut.")
                             .arg(format_hotkey_compact(parts.modifiers, parts.key)));
        return;
    }
    if (!hotkey_is_valid(parts.modifiers, parts.key, false, IS_MAC)) {
        settle(previous_);
        schedule_warning(QStringLiteral("Hotkeys must include %1.")
                             .arg(IS_MAC ? QStringLiteral("Command or Control")
                                         : QStringLiteral("Control or Meta")));
        return;
    }
    clear_warning();
    settle(candidate);
}

void HotkeyCaptureEdit::schedule_warning(const QString& text) {
    // A newer warning replaces a waiting one and starts the delay over.
    pending_warning_ = text;
    warning_timer_->start();
}

void HotkeyCaptureEdit::clear_warning() {
    pending_warning_.clear();
    warning_timer_->stop();
    // Stopping the timer only prevents a waiting warning; one already on screen has to be hidden
    // as well.
    QToolTip::hideText();
}

} // namespace qv
