// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/X11Display.h"

#include <cstdlib>

#include <xcb/xcb.h>

namespace kronalo {

// Tries the display that DISPLAY names with a short-lived connection and words the failure.
std::string xDisplayProblem()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "DISPLAY is not set";
    // xcb_connect returns an object even when it fails, so the error is asked separately.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = c && xcb_connection_has_error(c) == 0;
    if (c)
        xcb_disconnect(c);
    if (!ok)
        return "cannot connect to X display \"" + std::string(display) + "\"";
    return {};
}

} // namespace kronalo
