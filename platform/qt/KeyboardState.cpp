// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/KeyboardState.h"

#include <cstdlib>
#include <memory>

#include <xcb/xcb.h>

#include "platform/qt/X11Connection.h"

namespace kronalo {

std::optional<KeySet> keysHeldDown()
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return std::nullopt;
    // xcb replies are allocated with malloc, hence std::free as the deleter. A failed query gives
    // a null reply.
    const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> reply(
        xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr), &std::free);
    if (!reply)
        return std::nullopt;
    KeySet keys;
    // The reply holds one bit per key code, lowest bit first: code 38 is bit 6 of byte 4.
    for (std::size_t code = 0; code < keys.size(); ++code)
        keys[code] = (reply->keys[code / 8] >> (code % 8)) & 1;
    return keys;
}

} // namespace kronalo
