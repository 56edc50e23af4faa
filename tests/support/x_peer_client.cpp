/*
 * Connects to an X display over its own xcb connection, maps a small window and reports which keys
 * reach it. The constructor sets window_ only after the first Expose event, and ok() tests just
 * that. The key methods use connection_ unchecked, so call them only once ok() is true. Keysyms
 * are turned into keycodes by keycode_for(), because grabs and key events carry keycodes.
 */
#include "support/x_peer_client.h"

#include <QElapsedTimer>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace qvtest {

XPeerClient::XPeerClient(const QString& display) {
    int screen_number = 0;
    connection_ = xcb_connect(display.toLocal8Bit().constData(), &screen_number);
    // xcb_connect() returns an object even when it fails, so the error call is the real test; the
    // destructor still has to disconnect that object.
    if (!connection_ || xcb_connection_has_error(connection_)) {
        return;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Steps to the screen named in the display string: ":5.1" gives screen_number 1 and so one
    // step.
    for (int i = 0; i < screen_number && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    root_ = it.data->root;
    const uint32_t window = xcb_generate_id(connection_);
    const uint32_t values[] = {it.data->white_pixel,
                               XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root_, 50, 500, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, it.data->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const QByteArray title("Peer");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                        XCB_ATOM_STRING, 8, uint32_t(title.size()), title.constData());
    xcb_map_window(connection_, window);
    xcb_flush(connection_);
    // Mapped once the first expose arrives.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        xcb_generic_event_t* e = xcb_poll_for_event(connection_);
        if (!e) {
            QTest::qWait(10);
            continue;
        }
        // The top bit of response_type marks events sent by another client, so it is masked off
        // before comparing.
        const bool exposed = (e->response_type & 0x7f) == XCB_EXPOSE;
        std::free(e);
        if (exposed) {
            window_ = window;
            break;
        }
    }
}

XPeerClient::~XPeerClient() {
    if (connection_) {
        xcb_disconnect(connection_);
    }
}

uint8_t XPeerClient::keycode_for(uint32_t keysym) const {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    // Both ends of the range count: 8 to 255 gives 248 keycodes.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_keyboard_mapping_reply(
            connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, uint8_t(count)),
            nullptr),
        &std::free);
    if (!map) {
        return 0;
    }
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int per = map->keysyms_per_keycode;
    // The reply holds one row of `per` keysyms for each keycode. With min_keycode 8 and per 7, a
    // match at index 15 is in row 2, so the result is keycode 10.
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < per; ++j) {
            if (syms[i * per + j] == keysym) {
                return uint8_t(setup->min_keycode + i);
            }
        }
    }
    return 0;
}

bool XPeerClient::grab_key(uint32_t keysym, uint16_t modifiers) {
    const xcb_void_cookie_t cookie =
        xcb_grab_key_checked(connection_, 1, root_, modifiers, keycode_for(keysym),
                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // Blocks until the server has answered. A combination already held by another client comes
    // back as an error, which the caller owns and must free.
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    const bool granted = error == nullptr;
    std::free(error);
    return granted;
}

bool XPeerClient::wait_for_key_press(uint32_t keysym, int timeout_ms) {
    const uint8_t wanted = keycode_for(keysym);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeout_ms) {
        xcb_generic_event_t* e = xcb_poll_for_event(connection_);
        if (!e) {
            QTest::qWait(10);
            continue;
        }
        uint8_t code = 0;
        if ((e->response_type & 0x7f) == XCB_KEY_PRESS) {
            code = reinterpret_cast<xcb_key_press_event_t*>(e)->detail;
            seen_ << code;
        }
        std::free(e);
        // An unknown keysym gives wanted 0, which no press matches, so the wait then runs to its
        // timeout.
        if (code != 0 && code == wanted) {
            return true;
        }
    }
    return false;
}

} // namespace qvtest
