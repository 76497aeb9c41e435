// SPDX-License-Identifier: GPL-3.0-or-later
// The application's own X11 connection, and atoms by name, for the few window
// properties and messages Qt has no call for.
#pragma once

#include <xcb/xcb.h>

namespace kronalo {

/** Qt's connection to the X server; null on any other platform (offscreen answers for X11 too, without one). */
xcb_connection_t* x11Connection();

/** The atom of a name, made when the server has none yet; XCB_ATOM_NONE when the server does not answer. */
xcb_atom_t internAtom(xcb_connection_t* connection, const char* name);

} // namespace kronalo
