// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/X11WindowState.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QWindow>

#include "platform/qt/X11Connection.h"

namespace kronalo {

namespace {

xcb_window_t nativeId(QWindow& window)
{
    return static_cast<xcb_window_t>(window.winId());
}

// ICCCM WM_STATE: 1 NormalState, 3 IconicState; none until the window manager has mapped it.
bool managedAndMapped(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_atom_t wmState = internAtom(c, "WM_STATE");
    const std::vector<std::uint32_t> state = cardinals(c, window, wmState, wmState, 2);
    return !state.empty() && state[0] == 1;
}

// The Motif hints' fields: flags, functions, decorations, input mode, status.
constexpr std::uint32_t kMwmHintsFunctions = 1u << 0;
constexpr std::uint32_t kMwmFunctionAll = 1u << 0;
constexpr std::uint32_t kMwmFunctionMinimize = 1u << 3;

} // namespace

void markNotAskedFor(QWindow& window)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    // Qt keeps the user time on a window of its own that _NET_WM_USER_TIME_WINDOW names.
    const xcb_window_t own = nativeId(window);
    const std::vector<std::uint32_t> timeWindow =
        cardinals(c, own, internAtom(c, "_NET_WM_USER_TIME_WINDOW"), XCB_ATOM_WINDOW, 1);
    const xcb_window_t target = timeWindow.empty() ? own : timeWindow[0];
    const std::uint32_t zero = 0;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, target, internAtom(c, "_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1,
                        &zero);
    xcb_flush(c);
}

void allowMinimize(QWindow& window)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    const xcb_window_t id = nativeId(window);
    const xcb_atom_t motif = internAtom(c, "_MOTIF_WM_HINTS");
    std::vector<std::uint32_t> hints = cardinals(c, id, motif, motif, 5);
    // No functions named means all of them; "all" with others names those left out.
    if (hints.size() != 5 || !(hints[0] & kMwmHintsFunctions) || (hints[1] & kMwmFunctionAll)
        || (hints[1] & kMwmFunctionMinimize))
        return;
    hints[1] |= kMwmFunctionMinimize;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, motif, motif, 32, 5, hints.data());
    xcb_flush(c);
}

namespace {

// WM_HINTS: flags, input, initial state, icon pixmap, icon window, icon
// position (two), icon mask, window group.
constexpr std::uint32_t kStateHint = 1u << 1;
constexpr std::uint32_t kUrgencyHint = 1u << 8;
constexpr std::uint32_t kNormalState = 1;

// Rewrites the window's WM_HINTS as `change` leaves them; nothing is sent when
// they stay as they are.
template<typename Change>
void changeWmHints(QWindow& window, Change change)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    const xcb_window_t id = nativeId(window);
    std::vector<std::uint32_t> hints = cardinals(c, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 9);
    hints.resize(9, 0);
    const std::vector<std::uint32_t> before = hints;
    change(hints);
    if (hints == before)
        return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9, hints.data());
    xcb_flush(c);
}

} // namespace

void mapAsNormal(QWindow& window)
{
    changeWmHints(window, [](std::vector<std::uint32_t>& hints) {
        hints[0] |= kStateHint;
        hints[2] = kNormalState;
    });
    // Qt merges the _NET_WM_STATE it finds on the window into the state it maps
    // it with. Read before the window manager has taken its own state off the
    // window it withdraws, the minimised state (_NET_WM_STATE_HIDDEN) went back
    // on, and mutter minimises a window mapped with it. The window manager
    // removes the property from a withdrawn window anyway.
    if (xcb_connection_t* c = x11Connection()) {
        xcb_delete_property(c, nativeId(window), internAtom(c, "_NET_WM_STATE"));
        xcb_flush(c);
    }
}

void setUrgency(QWindow& window, bool urgent)
{
    changeWmHints(window, [urgent](std::vector<std::uint32_t>& hints) {
        hints[0] = urgent ? hints[0] | kUrgencyHint : hints[0] & ~kUrgencyHint;
    });
}

X11AboveState::X11AboveState()
{
    if (x11Connection())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

X11AboveState::~X11AboveState()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool X11AboveState::dropped(QWindow& window)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return false;
    const xcb_window_t id = nativeId(window);
    if (const auto known = m_above.find(id); known != m_above.end())
        return !known->second;
    if (!managedAndMapped(c, id))
        return false; // Qt puts the layer in the state it maps the window with
    const xcb_atom_t above = internAtom(c, "_NET_WM_STATE_ABOVE");
    bool holds = false;
    for (const std::uint32_t state : cardinals(c, id, internAtom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM, 64))
        holds = holds || state == above;
    m_above[id] = holds;
    return !holds;
}

void X11AboveState::restore(QWindow& window)
{
    xcb_connection_t* c = x11Connection();
    const xcb_screen_t* screen = c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data : nullptr;
    if (!screen)
        return;
    // EWMH: _NET_WM_STATE, 1 = add, from an application (source 1).
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = nativeId(window);
    event.type = internAtom(c, "_NET_WM_STATE");
    event.data.data32[0] = 1;
    event.data.data32[1] = internAtom(c, "_NET_WM_STATE_ABOVE");
    event.data.data32[3] = 1;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    m_above.erase(event.window);
}

bool X11AboveState::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || m_above.empty())
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (xcb_connection_t* c = x11Connection(); c && change->atom == internAtom(c, "_NET_WM_STATE"))
            m_above.erase(change->window); // read again when next asked
    } else if (type == XCB_UNMAP_NOTIFY) {
        m_above.erase(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window);
    }
    return false;
}

} // namespace kronalo
