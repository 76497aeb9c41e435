// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/X11Connection.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include <QGuiApplication>

namespace kronalo {

// Works on window properties over the X connection Qt already holds, so callers check it for null
// before passing it on. Names turn into atoms through a cache, and writes are only queued, while a
// property read or a first atom lookup blocks until the server replies.
xcb_connection_t* x11Connection()
{
    if (QGuiApplication::platformName() != u"xcb")
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    // An atom lasts as long as the server, and some are used ten times a second:
    // each costs a round trip only the first time. Used from the GUI thread only.
    static xcb_connection_t* knownOn = nullptr;
    // std::less<> lets find() compare a string_view directly, so a hit builds no std::string.
    static std::map<std::string, xcb_atom_t, std::less<>> known;
    // Atom numbers mean something only to the server that gave them, so another connection empties
    // the cache.
    if (knownOn != connection) {
        known.clear();
        knownOn = connection;
    }
    if (const auto it = known.find(std::string_view(name)); it != known.end())
        return it->second;
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    // A failed lookup is not remembered, so the next call asks again.
    if (atom != XCB_ATOM_NONE)
        known.emplace(name, atom);
    return atom;
}

void setTextProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                     const QByteArray& bytes)
{
    // Format 8 makes the length a count of bytes. Nothing is flushed here.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                        static_cast<std::uint32_t>(bytes.size()), bytes.constData());
}

void setUtf8Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, const QByteArray& utf8)
{
    setTextProperty(connection, window, property, internAtom(connection, "UTF8_STRING"), utf8);
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                     xcb_atom_t type, std::uint32_t count)
{
    std::vector<std::uint32_t> values;
    // Offset and count are in 32-bit units: a count of 4 reads at most 16 bytes. A property of
    // another type yields no values.
    const auto cookie = xcb_get_property(connection, 0, window, property, type, 0, count);
    if (xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr)) {
        if (reply->format == 32) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            // The length is in bytes, so 16 bytes give 4 values, copied out before the reply that
            // holds them is freed.
            values.assign(v, v + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
    }
    return values;
}

} // namespace kronalo
