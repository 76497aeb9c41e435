// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameExtents.h"

#include <chrono>
#include <thread>

#include <QGuiApplication>
#include <QWidget>

#ifdef KRONALO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace kronalo {

#ifdef KRONALO_HAVE_XCB
namespace {

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

} // namespace
#endif

QMargins expectedFrameMargins(QWidget& window)
{
#ifdef KRONALO_HAVE_XCB
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return {};
    xcb_connection_t* c = x11->connection();
    const auto win = static_cast<xcb_window_t>(window.winId()); // creates the native window, unmapped
    const xcb_atom_t request = internAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = internAtom(c, "_NET_FRAME_EXTENTS");
    if (request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE)
        return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return {};

    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = win;
    ev.type = request;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);

    // A window manager answers within a few milliseconds; without one nobody does.
    for (int attempt = 0; attempt < 30; ++attempt) {
        const auto cookie = xcb_get_property(c, 0, win, extents, XCB_ATOM_CARDINAL, 0, 4);
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
            const bool complete = reply->format == 32 && xcb_get_property_value_length(reply) == 16;
            QMargins margins;
            if (complete) {
                const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
                margins = QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                                   static_cast<int>(v[3]));
            }
            free(reply);
            if (complete)
                return margins;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
#else
    (void)window;
#endif
    return {};
}

} // namespace kronalo
