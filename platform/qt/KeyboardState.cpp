// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/KeyboardState.h"

#include <cstdlib>
#include <memory>

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace kronalo {

std::optional<KeySet> keysHeldDown()
{
    if (QGuiApplication::platformName() != u"xcb")
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    const std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> reply(
        xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr), &std::free);
    if (!reply)
        return std::nullopt;
    KeySet keys;
    for (std::size_t code = 0; code < keys.size(); ++code)
        keys[code] = (reply->keys[code / 8] >> (code % 8)) & 1;
    return keys;
}

} // namespace kronalo
