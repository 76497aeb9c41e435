// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard as the display server sees it, for a window that must tell a key
// held down from a key pressed now.
#pragma once

#include <bitset>
#include <optional>

namespace kronalo {

// Keys by the native scan code of Qt's key events (the X key code, 8 to 255).
using KeySet = std::bitset<256>;

// The keys held down at this moment; nothing where the platform cannot tell.
// An auto-repeated key sends a release and a press at every repeat, and Qt marks
// only some of them as repeats; the server's own state says whether the key went up.
std::optional<KeySet> keysHeldDown();

} // namespace kronalo
