/*
 * Watches hotkeys by grabbing them on the X11 root window over a connection of its own. start()
 * reads the keyboard map, turns the combinations into keycodes and modifier masks, requests the
 * grabs and keeps them only if none was refused. Key presses then arrive on the connection's
 * socket, where a notifier has them read, matched against the held grabs and passed to the
 * handler. A null connection marks the monitor as unsupported, and the list of grabs doubles as
 * the running state.
 */
#include "platform/global_key_monitor.h"

#if !defined(Q_OS_MACOS) && !defined(__APPLE__)

#include <QGuiApplication>
#include <QHash>
#include <QSocketNotifier>
#include <QTimer>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace qv::platform {

namespace {

// Keysyms of the X protocol's keysym table (X Window System Protocol,
// appendix A) for the keys a hotkey may name.
constexpr uint32_t XK_BACKSPACE = 0xff08;
constexpr uint32_t XK_TAB = 0xff09;
constexpr uint32_t XK_RETURN = 0xff0d;
constexpr uint32_t XK_ESCAPE = 0xff1b;
constexpr uint32_t XK_HOME = 0xff50;
constexpr uint32_t XK_LEFT = 0xff51;
constexpr uint32_t XK_UP = 0xff52;
constexpr uint32_t XK_RIGHT = 0xff53;
constexpr uint32_t XK_DOWN = 0xff54;
constexpr uint32_t XK_PAGE_UP = 0xff55;
constexpr uint32_t XK_PAGE_DOWN = 0xff56;
constexpr uint32_t XK_END = 0xff57;
constexpr uint32_t XK_INSERT = 0xff63;
constexpr uint32_t XK_F1 = 0xffbe;
constexpr uint32_t XK_DELETE = 0xffff;
constexpr uint32_t XK_NUM_LOCK = 0xff7f;
constexpr uint32_t XK_META_L = 0xffe7;
constexpr uint32_t XK_META_R = 0xffe8;
constexpr uint32_t XK_ALT_L = 0xffe9;
constexpr uint32_t XK_ALT_R = 0xffea;
constexpr uint32_t XK_SUPER_L = 0xffeb;
constexpr uint32_t XK_SUPER_R = 0xffec;
constexpr uint32_t XK_HYPER_L = 0xffed;
constexpr uint32_t XK_HYPER_R = 0xffee;

// The X protocol's error code for a grab that conflicts with one held by another client.
constexpr uint8_t BAD_ACCESS = 10;

// Returns 0 for a name that has no keysym, which start() reports as a missing key. Named keys come
// first, then function keys, then single characters, so "F" alone is the letter while "F5" is a
// function key.
uint32_t keysym_for(const QString& key) {
    static const QHash<QString, uint32_t> named{
        {QStringLiteral("Space"), 0x20},
        {QStringLiteral("Tab"), XK_TAB},
        {QStringLiteral("Return"), XK_RETURN},
        {QStringLiteral("Escape"), XK_ESCAPE},
        {QStringLiteral("Backspace"), XK_BACKSPACE},
        {QStringLiteral("Delete"), XK_DELETE},
        {QStringLiteral("Up"), XK_UP},
        {QStringLiteral("Down"), XK_DOWN},
        {QStringLiteral("Left"), XK_LEFT},
        {QStringLiteral("Right"), XK_RIGHT},
        {QStringLiteral("Home"), XK_HOME},
        {QStringLiteral("End"), XK_END},
        {QStringLiteral("PgUp"), XK_PAGE_UP},
        {QStringLiteral("PgDown"), XK_PAGE_DOWN},
        {QStringLiteral("Ins"), XK_INSERT},
    };
    if (named.contains(key)) {
        return named.value(key);
    }
    if (key.size() >= 2 && key.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int n = key.mid(1).toInt(&ok);
        // The function keysyms are consecutive from F1 to F35, so "F5" gives 0xffbe + 4 = 0xffc2.
        if (ok && n >= 1 && n <= 35) {
            return XK_F1 + uint32_t(n - 1);
        }
    }
    if (key.size() == 1) {
        // Letters are looked up in lower case, so "L" becomes 0x6c, the keysym of the unshifted
        // key.
        const QChar c = key.at(0).toLower();
        // Latin-1 characters are their own keysyms.
        if (c.unicode() >= 0x20 && c.unicode() <= 0xff) {
            return c.unicode();
        }
    }
    return 0;
}

// The keyboard as the server maps it: keysyms per keycode and which modifier
// bits carry Alt, Meta and Num Lock.
struct KeyboardMap {
    xcb_keycode_t min_keycode = 0;
    // The width of a row in keysyms, which is one flat table: the row of a keycode starts at (code
    // - min_keycode) * per_keycode. Zero means the map could not be read, and both lookups then
    // find nothing.
    int per_keycode = 0;
    std::vector<uint32_t> keysyms;
    uint16_t alt = 0;
    uint16_t meta = 0;
    uint16_t num_lock = 0;

    // Collects the keycodes whose row holds the keysym in some column, as one symbol may sit on
    // several keys. With min_keycode 8, a match in row 30 gives keycode 38. The break keeps a
    // keycode from being listed twice.
    QList<xcb_keycode_t> keycodes_for(uint32_t keysym) const {
        QList<xcb_keycode_t> out;
        if (per_keycode <= 0) {
            return out;
        }
        const size_t count = keysyms.size() / size_t(per_keycode);
        for (size_t i = 0; i < count; ++i) {
            for (int j = 0; j < per_keycode; ++j) {
                if (keysyms[i * size_t(per_keycode) + size_t(j)] == keysym) {
                    out << xcb_keycode_t(min_keycode + i);
                    break;
                }
            }
        }
        return out;
    }
    // Codes below the first row or past the end of the table count as not having the keysym, so
    // the modifier mapping can be passed in unchecked.
    bool keycode_has(xcb_keycode_t code, uint32_t keysym) const {
        if (per_keycode <= 0 || code < min_keycode) {
            return false;
        }
        const size_t base = size_t(code - min_keycode) * size_t(per_keycode);
        for (int j = 0; j < per_keycode && base + size_t(j) < keysyms.size(); ++j) {
            if (keysyms[base + size_t(j)] == keysym) {
                return true;
            }
        }
        return false;
    }
};

// Asks the server twice and waits for both replies. If the first fails, the map is empty and
// start() finds no key usable; if the second fails, keys are known but the Alt, Meta and Num Lock
// masks stay 0.
KeyboardMap read_keyboard_map(xcb_connection_t* c) {
    KeyboardMap map;
    const xcb_setup_t* setup = xcb_get_setup(c);
    map.min_keycode = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    // The caller owns an xcb reply and must release it with free(), hence the deleter.
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> kb(
        xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(count)), nullptr),
        &std::free);
    if (!kb) {
        return map;
    }
    map.per_keycode = kb->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(kb.get());
    map.keysyms.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(kb.get()));

    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> mods(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!mods) {
        return map;
    }
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods.get());
    const int per_mod = mods->keycodes_per_modifier;
    uint16_t meta = 0;
    uint16_t super_mask = 0;
    uint16_t hyper = 0;
    // The server lists its modifiers in mask order, Shift, Lock, Control and Mod1 to Mod5, with
    // per_mod slots apiece, so row m stands for bit 1 << m: row 3 is Mod1, 0x08.
    for (int m = 0; m < 8; ++m) {
        const uint16_t bit = uint16_t(1u << m);
        for (int k = 0; k < per_mod; ++k) {
            const xcb_keycode_t code = codes[m * per_mod + k];
            // Keycode 0 marks an unused slot.
            if (code == 0) {
                continue;
            }
            if (map.keycode_has(code, XK_ALT_L) || map.keycode_has(code, XK_ALT_R)) {
                map.alt |= bit;
            }
            if (map.keycode_has(code, XK_META_L) || map.keycode_has(code, XK_META_R)) {
                meta |= bit;
            }
            if (map.keycode_has(code, XK_SUPER_L) || map.keycode_has(code, XK_SUPER_R)) {
                super_mask |= bit;
            }
            if (map.keycode_has(code, XK_HYPER_L) || map.keycode_has(code, XK_HYPER_R)) {
                hyper |= bit;
            }
            if (map.keycode_has(code, XK_NUM_LOCK)) {
                map.num_lock |= bit;
            }
        }
    }
    // As the toolkit reads the keyboard: a Meta that shares Alt's bit is no
    // Meta; the Super (Windows) key then is Meta, else Hyper.
    if (meta == map.alt) {
        meta = 0;
    }
    // With Alt and Meta both on Mod1 (0x08) and Super on Mod4 (0x40), the shared 0x08 has just
    // been cleared and Meta becomes 0x40.
    if (meta == 0) {
        meta = super_mask ? super_mask : hyper;
    }
    map.meta = meta;
    return map;
}

class X11GlobalKeyMonitor final : public GlobalKeyMonitor {
public:
    // Each early return leaves connection_ null and reason_ set, so supported() is false and
    // start() refuses at once with the reason still readable.
    X11GlobalKeyMonitor() {
        const QString x_display = qEnvironmentVariable("DISPLAY");
        reason_ = x11_unavailable_reason(QGuiApplication::platformName(),
                                         qEnvironmentVariable("XDG_SESSION_TYPE"),
                                         qEnvironmentVariable("WAYLAND_DISPLAY"), x_display);
        if (!reason_.isEmpty()) {
            return;
        }
        int screen_number = 0;
        connection_ = xcb_connect(nullptr, &screen_number);
        // xcb_connect reports failure through a connection object in an error state, so the
        // pointer alone proves nothing, and even a failed connection has to be disconnected.
        if (!connection_ || xcb_connection_has_error(connection_)) {
            reason_ = QStringLiteral("Could not connect to the X11 display %1.").arg(x_display);
            close_connection();
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        // Steps to the screen that the display name selects; its root is the window the keys are
        // grabbed on.
        for (int i = 0; i < screen_number && it.rem; ++i) {
            xcb_screen_next(&it);
        }
        if (!it.rem) {
            reason_ = QStringLiteral("The X11 display %1 has no screen.").arg(x_display);
            close_connection();
            return;
        }
        root_ = it.data->root;
        // The connection is the program's own, apart from the toolkit's: the
        // grabbed keys arrive here and nowhere else.
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                      QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                         [this] { read_events(); });
    }

    // The order matters: the grabs are given back while the connection is open, and the notifier
    // goes before the disconnect closes the descriptor it watches.
    ~X11GlobalKeyMonitor() override {
        stop();
        notifier_.reset();
        close_connection();
    }

    bool supported() const override { return connection_ != nullptr; }
    QString failure_reason() const override { return reason_; }
    bool running() const override { return !grabs_.isEmpty(); }

    // All or nothing: when one combination fails, the grabs already granted are released, and the
    // reason names the failed labels by kind. An empty list succeeds, but running() then stays
    // false.
    bool start(const QList<GlobalCombination>& combinations, Handler handler) override {
        if (!connection_) {
            return false;
        }
        // The former grabs go first, so that grabs_ afterwards holds those of this call alone.
        stop();
        handler_ = std::move(handler);
        const KeyboardMap map = read_keyboard_map(connection_);
        // A grab fires only on an exact modifier state, so Caps Lock or Num Lock would silence it.
        // Hence a grab per lock state: with Num Lock on 0x10, Ctrl+Shift (0x05) is grabbed as
        // 0x05, 0x07, 0x15 and 0x17.
        QList<uint16_t> lock_variants{0, XCB_MOD_MASK_LOCK};
        if (map.num_lock) {
            lock_variants << map.num_lock << uint16_t(map.num_lock | XCB_MOD_MASK_LOCK);
        }
        // Pairs a request with the grab it asks for, so that the requests can go out together and
        // their errors be matched up later.
        struct Pending {
            xcb_void_cookie_t cookie;
            Grab grab;
        };
        std::vector<Pending> pending;
        QStringList unusable;
        for (const GlobalCombination& combination : combinations) {
            uint16_t mods = 0;
            bool ok = true;
            for (const QString& m : combination.modifiers) {
                uint16_t bit = 0;
                if (m == QLatin1String("Ctrl")) {
                    bit = XCB_MOD_MASK_CONTROL;
                } else if (m == QLatin1String("Shift")) {
                    bit = XCB_MOD_MASK_SHIFT;
                } else if (m == QLatin1String("Alt")) {
                    bit = map.alt;
                } else if (m == QLatin1String("Meta")) {
                    bit = map.meta;
                }
                // A bit of 0 means an unknown modifier name or one this keyboard lacks. Without
                // this check the key would be grabbed with fewer modifiers than the user chose.
                ok = ok && bit != 0;
                mods |= bit;
            }
            const uint32_t keysym = keysym_for(combination.key);
            const QList<xcb_keycode_t> codes =
                keysym ? map.keycodes_for(keysym) : QList<xcb_keycode_t>();
            if (!ok || codes.isEmpty()) {
                unusable << combination.label;
                // The loop goes on after a failure, so that the message can name the other failed
                // combinations too.
                continue;
            }
            for (xcb_keycode_t code : codes) {
                for (uint16_t lock : lock_variants) {
                    Grab grab{code, uint16_t(mods | lock), uint16_t(mods), combination};
                    // The asynchronous modes keep the keyboard running during a grab; a
                    // synchronous one would freeze it until the client released the events.
                    pending.push_back(
                        {xcb_grab_key_checked(connection_, 1, root_, grab.mods, code,
                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                         grab});
                }
            }
        }
        QStringList taken;
        QStringList refused;
        for (const Pending& p : pending) {
            if (xcb_generic_error_t* error = xcb_request_check(connection_, p.cookie)) {
                QStringList& into = error->error_code == BAD_ACCESS ? taken : refused;
                // One combination makes several grabs, which tend to fail together; its label
                // should appear once.
                if (!into.contains(p.grab.combination.label)) {
                    into << p.grab.combination.label;
                }
                std::free(error);
            } else {
                grabs_ << p.grab;
            }
        }
        if (!taken.isEmpty() || !unusable.isEmpty() || !refused.isEmpty()) {
            // Releases the grabs that were granted, since grabs_ holds just those.
            stop();
            QStringList parts;
            if (!taken.isEmpty()) {
                parts << QStringLiteral("%1 %2 already taken by another application, which "
                                        "holds it system-wide. Choose another combination, or "
                                        "close that application.")
                             .arg(taken.join(QStringLiteral(", ")),
                                  taken.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
            }
            if (!unusable.isEmpty()) {
                parts << QStringLiteral("%1: this keyboard has no such key or modifier.")
                             .arg(unusable.join(QStringLiteral(", ")));
            }
            if (!refused.isEmpty()) {
                parts << QStringLiteral("The X11 display refused to watch %1.")
                             .arg(refused.join(QStringLiteral(", ")));
            }
            reason_ = parts.join(QLatin1Char(' '));
            return false;
        }
        reason_.clear();
        xcb_flush(connection_);
        // Replies read above may have queued events the notifier will not
        // announce again.
        QTimer::singleShot(0, notifier_.get(), [this] { read_events(); });
        return true;
    }

    // A grab is undone with the same keycode and mask it was made with, lock bits included. The
    // flush is needed because xcb buffers requests. The handler is kept, but with no grabs left no
    // key press reaches it.
    void stop() override {
        if (!connection_) {
            return;
        }
        for (const Grab& g : grabs_) {
            xcb_ungrab_key(connection_, g.keycode, root_, g.mods);
        }
        grabs_.clear();
        xcb_flush(connection_);
    }

private:
    // One keycode with one exact mask. A combination has two of these per keycode, or four when
    // the keyboard has a Num Lock modifier.
    struct Grab {
        xcb_keycode_t keycode;
        uint16_t mods;
        uint16_t combination_mods;
        GlobalCombination combination;
    };

    void read_events() {
        if (!connection_) {
            return;
        }
        // Drains the whole queue, because the notifier signals data on the socket and not events
        // xcb has already read from it.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The top bit only marks events that another client sent, so it is masked off before
            // the type is compared.
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
                on_key_press(press->detail, press->state);
            }
            std::free(event);
        }
        if (xcb_connection_has_error(connection_)) {
            // A broken socket stays readable, so an enabled notifier would fire without end.
            notifier_->setEnabled(false);
            grabs_.clear();
            reason_ = QStringLiteral("The connection to the X11 display was lost.");
        }
    }

    // The low eight bits of the state are the modifiers; mouse buttons lie above them. Ctrl+Shift
    // with Num Lock and the left button held arrives as 0x115, is cut to 0x15 and matches the grab
    // made for that lock state.
    void on_key_press(xcb_keycode_t keycode, uint16_t state) {
        for (const Grab& g : grabs_) {
            if (g.keycode == keycode && g.mods == (state & 0xff)) {
                if (handler_) {
                    handler_(g.combination);
                }
                return;
            }
        }
    }

    void close_connection() {
        if (connection_) {
            xcb_disconnect(connection_);
            // Clearing the pointer makes supported() false and lets the destructor call this again
            // after a failed constructor.
            connection_ = nullptr;
        }
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
    QList<Grab> grabs_;
    Handler handler_;
    QString reason_;
};

} // namespace

// The result is a monitor object even where grabs cannot work; supported() and failure_reason()
// tell the caller.
std::unique_ptr<GlobalKeyMonitor> make_global_key_monitor() {
    return std::make_unique<X11GlobalKeyMonitor>();
}

} // namespace qv::platform

#endif
