// SPDX-License-Identifier: GPL-3.0-or-later
#include "FrameExtents.h"

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QWidget>

#ifdef KRONALO_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace kronalo {

#ifdef KRONALO_HAVE_XCB
namespace {

// Talks to the X server over Qt's own connection to read the frame the window manager puts around
// a window and to move the window by that frame. Small helpers fetch the connection, atoms and
// 32-bit properties. One entry point predicts the margins before the window is mapped, one reads
// them with the position of a visible window, and one moves the window using margins the caller
// passes in. Built without XCB, or run without an X11 connection, they return nothing or zero
// margins and move nothing.
xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    // The 0 lets the server create an unknown atom, so XCB_ATOM_NONE means the request failed, not
    // that the name is unused.
    const auto cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::char_traits<char>::length(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

xcb_connection_t* x11Connection()
{
    // Null on another platform such as Wayland. The connection stays Qt's and must not be closed
    // here.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Up to `count` 32-bit values of a window property; empty when it is not set.
std::vector<std::uint32_t> cardinals(xcb_connection_t* c, xcb_window_t win, xcb_atom_t property, xcb_atom_t type,
                                     std::uint32_t count)
{
    std::vector<std::uint32_t> values;
    const auto cookie = xcb_get_property(c, 0, win, property, type, 0, count);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        // A property that is not set comes back with format 0, and one of another type without
        // data, so both leave the list empty.
        if (reply->format == 32) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            // The length is in bytes: 16 bytes give 4 values.
            values.assign(v, v + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
    }
    return values;
}

} // namespace
#endif

std::optional<NativeFrame> nativeFrame(const QWidget& window)
{
#ifdef KRONALO_HAVE_XCB
    xcb_connection_t* c = x11Connection();
    // Visibility is tested before winId(), which would otherwise create a native window.
    if (!c || !window.isVisible())
        return std::nullopt;
    const auto win = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t extents = internAtom(c, "_NET_FRAME_EXTENTS");
    const std::vector<std::uint32_t> v = cardinals(c, win, extents, XCB_ATOM_CARDINAL, 4);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (v.size() != 4 || !screen)
        return std::nullopt;
    // The client's own (0, 0) translated to the root gives its screen position even when the
    // window manager has put it inside a frame window.
    const auto cookie = xcb_translate_coordinates(c, win, screen->root, 0, 0);
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(c, cookie, nullptr);
    if (!reply)
        return std::nullopt;
    // The property lists left, right, top, bottom, but QMargins takes left, top, right, bottom: 1,
    // 2, 24, 3 becomes QMargins(1, 24, 2, 3).
    NativeFrame frame {QPoint(reply->dst_x, reply->dst_y),
                       QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                                static_cast<int>(v[3]))};
    free(reply);
    return frame;
#else
    (void)window;
    return std::nullopt;
#endif
}

void moveFrameNative(QWidget& window, QPoint outerPos, const QMargins& margins)
{
#ifdef KRONALO_HAVE_XCB
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    const auto win = static_cast<xcb_window_t>(window.winId());
    // ICCCM: with static gravity the window manager takes the request as the
    // client's position, otherwise (Qt sets north-west) as the frame's.
    constexpr std::uint32_t kWinGravityFlag = 1u << 9;
    // Index of the gravity in the hints, hence the 18 values read below; a shorter property counts
    // as not static.
    constexpr std::size_t kWinGravityField = 17;
    const std::vector<std::uint32_t> hints = cardinals(c, win, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 18);
    const bool staticGravity = hints.size() > kWinGravityField && (hints[0] & kWinGravityFlag)
        && hints[kWinGravityField] == XCB_GRAVITY_STATIC;
    // With outerPos (100, 50), left 1 and top 24, static gravity asks for (101, 74), otherwise for
    // (100, 50).
    const QPoint at = staticGravity ? outerPos + QPoint(margins.left(), margins.top()) : outerPos;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(at.x()), static_cast<std::uint32_t>(at.y())};
    xcb_configure_window(c, win, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(c);
#else
    (void)window;
    (void)outerPos;
    (void)margins;
#endif
}

QMargins expectedFrameMargins(QWidget& window)
{
#ifdef KRONALO_HAVE_XCB
    xcb_connection_t* c = x11Connection();
    if (!c)
        return {};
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
    // Sent to the root with the substructure masks, because the window manager listens there and
    // not on the window itself.
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);

    // A window manager answers within a few milliseconds; without one nobody does.
    for (int attempt = 0; attempt < 30; ++attempt) {
        const auto cookie = xcb_get_property(c, 0, win, extents, XCB_ATOM_CARDINAL, 0, 4);
        if (xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr)) {
            // Four 32-bit values make 16 bytes; anything else counts as no answer yet.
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
        // Blocks the calling thread, in all about 300 ms of sleep over 30 attempts.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
#else
    (void)window;
#endif
    // The caller cannot tell this from a window manager that announced a frame of zero width.
    return {};
}

} // namespace kronalo
