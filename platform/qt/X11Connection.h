// SPDX-License-Identifier: GPL-3.0-or-later
// The application's own X11 connection, and atoms by name, for the few window
// properties and messages Qt has no call for.
#pragma once

#include <cstdint>
#include <vector>

#include <xcb/xcb.h>

#include <QByteArray>

namespace kronalo {

/** Qt's connection to the X server; null on any other platform (offscreen answers for X11 too, without one). */
xcb_connection_t* x11Connection();

/** The atom of a name, made when the server has none yet; XCB_ATOM_NONE when the server does not answer.
    The server is asked once per name. */
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);

/** Replaces a window's property with 8-bit text of the given type (XCB_ATOM_STRING for Latin-1). */
void setTextProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                     const QByteArray& bytes);

/** The same with UTF-8 text, of type UTF8_STRING. */
void setUtf8Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, const QByteArray& utf8);

/** Up to `count` 32-bit values of a window property of that type; empty when it is not set. */
std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type, std::uint32_t count);

} // namespace kronalo
