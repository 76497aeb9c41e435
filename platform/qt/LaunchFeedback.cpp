// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/LaunchFeedback.h"

#include <algorithm>
#include <cstring>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>

#include "platform/qt/X11Connection.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

// The message goes to the root window in pieces of 20 bytes, the first under
// _NET_STARTUP_INFO_BEGIN, the last ending with the terminating NUL.
void sendStartupMessage(xcb_connection_t* connection, xcb_window_t root, const QByteArray& message)
{
    const xcb_atom_t begin = internAtom(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = internAtom(connection, "_NET_STARTUP_INFO");
    // The NUL is counted as part of the message: a text of 20 bytes makes 21, so a second event is
    // sent carrying only the NUL.
    const QByteArray bytes = message + '\0';
    for (qsizetype sent = 0; sent < bytes.size(); sent += 20) {
        // Zeroed anew for each piece, so a short last one is padded with zeros. A message of 45
        // bytes goes out as 20, 20 and 5.
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        const qsizetype length = std::min<qsizetype>(20, bytes.size() - sent);
        std::memcpy(event.data.data8, bytes.constData() + sent, static_cast<std::size_t>(length));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
}

// The launch's time stamp, which launchers put at the id's end as "_TIME<n>".
xcb_timestamp_t launchTime(const QString& startupId)
{
    static const QRegularExpression time(u"_TIME(\\d+)$"_s);
    const QRegularExpressionMatch match = time.match(startupId);
    // An id ending in "_TIME12345" gives 12345. Without that ending, or with a number too large
    // for 32 bits (toUInt() then returns 0), the result is XCB_CURRENT_TIME, which is 0 as well.
    return match.hasMatch() ? match.captured(1).toUInt() : XCB_CURRENT_TIME;
}

// _NET_ACTIVE_WINDOW as an application asks for it (source 1) with the time of
// the user's action that launched us.
void requestActivation(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_timestamp_t time)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = internAtom(connection, "_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 1;
    event.data.data32[1] = time;
    // The event names our window but is sent to the root with the substructure masks, which is how
    // a window manager receives such requests. The data fields left at zero name no currently
    // active window of ours.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

void nameDesktopEntry(QWidget* window, const QString& desktopFileName)
{
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    // winId() creates the native window if there is none yet, so the properties have something to
    // be set on.
    const auto id = static_cast<xcb_window_t>(window->winId());
    const QByteArray name = desktopFileName.toUtf8();
    for (const char* property : {"_KDE_NET_WM_DESKTOP_FILE", "_GTK_APPLICATION_ID"})
        setUtf8Property(connection, id, internAtom(connection, property), name);
    // xcb only buffers requests; without the flush they could stay unsent until something else
    // writes to the connection.
    xcb_flush(connection);
}

QByteArray startupRemoveMessage(const QString& startupId)
{
    QByteArray quoted = startupId.toUtf8();
    // Backslashes are doubled first; in the other order the ones added before quotes would be
    // doubled too. The id a"b becomes a\"b.
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return "remove: ID=\"" + quoted + '"';
}

// Under X11 this asks for activation and then ends the launch feedback, each on its own condition:
// a hidden or null window skips the first, an empty startup id the second. Without an X connection
// only the Wayland token is of use.
void completeLaunch(const LaunchToken& token, QWidget* activate)
{
    xcb_connection_t* connection = x11Connection();
    if (connection) {
        xcb_window_t root = XCB_WINDOW_NONE;
        // Takes the root of the first screen in the server's setup data; both messages go there.
        if (const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data)
            root = screen->root;
        if (root != XCB_WINDOW_NONE) {
            if (activate && activate->isVisible())
                requestActivation(connection, root, static_cast<xcb_window_t>(activate->winId()),
                                  launchTime(token.startupId));
            if (!token.startupId.isEmpty())
                sendStartupMessage(connection, root, startupRemoveMessage(token.startupId));
            xcb_flush(connection);
        }
        return;
    }
    // Qt's Wayland platform activates with the token it finds in the environment.
    if (activate && !token.activationToken.isEmpty() && QGuiApplication::platformName().startsWith(u"wayland")) {
        // Must be set before activateWindow(), which is the call that makes use of it.
        qputenv("XDG_ACTIVATION_TOKEN", token.activationToken.toUtf8());
        activate->activateWindow();
    }
}

} // namespace kronalo
