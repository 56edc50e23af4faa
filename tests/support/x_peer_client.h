#pragma once

#include <QList>
#include <QString>

#include <cstdint>

struct xcb_connection_t;

namespace qvtest {

// Another program on an X display: a plain window that can take the
// keyboard focus, hold a key combination system-wide (a passive grab on the
// root window, as a program with its own global hotkey does) and tell which
// keys reached it.
class XPeerClient {
public:
    // Modifier bits of the X server's default keymap (Xvfb): Alt on Mod1,
    // the Super (Meta) key on Mod4.
    static constexpr uint16_t ALT = 1u << 3;
    static constexpr uint16_t SUPER = 1u << 6;
    static constexpr uint16_t CONTROL = 1u << 2;

    explicit XPeerClient(const QString& display);
    ~XPeerClient();
    bool ok() const { return window_ != 0; }
    // The window id as xdotool takes it.
    QString window_id() const { return QString::number(window_); }

    uint8_t keycode_for(uint32_t keysym) const;
    // True when the server let this client hold the combination.
    bool grab_key(uint32_t keysym, uint16_t modifiers);
    // Waits until a key press of `keysym` reached this client; the presses
    // seen on the way are kept in `seen()`.
    bool wait_for_key_press(uint32_t keysym, int timeout_ms = 5000);
    const QList<uint8_t>& seen() const { return seen_; }
    void clear_seen() { seen_.clear(); }

private:
    xcb_connection_t* connection_ = nullptr;
    uint32_t window_ = 0;
    uint32_t root_ = 0;
    QList<uint8_t> seen_;
};

} // namespace qvtest
