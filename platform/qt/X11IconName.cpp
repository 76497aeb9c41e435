// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/X11IconName.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QWindow>

#include <xcb/xcb.h>

#include "platform/qt/X11Connection.h"

namespace kronalo {

namespace {

struct Atoms {
    xcb_connection_t* connection = nullptr;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t netWmIconName = XCB_ATOM_NONE;
};

// The title changes ten times a second while timing runs: intern once.
const Atoms& atomsFor(xcb_connection_t* connection)
{
    static Atoms atoms;
    if (atoms.connection != connection) {
        atoms.connection = connection;
        atoms.utf8String = internAtom(connection, "UTF8_STRING");
        atoms.netWmIconName = internAtom(connection, "_NET_WM_ICON_NAME");
    }
    return atoms;
}

void setProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                 const QByteArray& bytes)
{
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<std::uint32_t>(bytes.size()), bytes.constData());
}

} // namespace

void setX11IconName(QWindow* window, const QString& name)
{
    if (!window || !window->handle())
        return;
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return;
    const Atoms& atoms = atomsFor(connection);
    const auto id = static_cast<xcb_window_t>(window->winId());

    // The old property is Latin-1 (STRING); a name beyond Latin-1 goes as UTF-8,
    // which desktops read there too.
    bool latin1 = true;
    for (const QChar c : name)
        latin1 = latin1 && c.unicode() < 0x100;
    if (latin1)
        setProperty(connection, id, XCB_ATOM_WM_ICON_NAME, XCB_ATOM_STRING, name.toLatin1());
    else
        setProperty(connection, id, XCB_ATOM_WM_ICON_NAME, atoms.utf8String, name.toUtf8());
    if (atoms.netWmIconName != XCB_ATOM_NONE)
        setProperty(connection, id, atoms.netWmIconName, atoms.utf8String, name.toUtf8());
    xcb_flush(connection);
}

} // namespace kronalo
