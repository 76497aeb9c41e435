// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/X11IconName.h"

#include <xcb/xcb.h>

#include <QWindow>

#include "platform/qt/X11Connection.h"

namespace kronalo {

void setX11IconName(QWindow* window, const QString& name)
{
    if (!window || !window->handle())
        return;
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());

    // The old property is Latin-1 (STRING); a name beyond Latin-1 goes as UTF-8,
    // which desktops read there too.
    bool latin1 = true;
    for (const QChar c : name)
        latin1 = latin1 && c.unicode() < 0x100;
    if (latin1)
        setTextProperty(connection, id, XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, name.toLatin1());
    else
        setUtf8Property(connection, id, XCB_ATOM_WM_ICON_NAME, name.toUtf8());
    if (const xcb_atom_t netWmIconName = internAtom(connection, "_NET_WM_ICON_NAME"); netWmIconName != XCB_ATOM_NONE)
        setUtf8Property(connection, id, netWmIconName, name.toUtf8());
    xcb_flush(connection);
}

} // namespace kronalo
