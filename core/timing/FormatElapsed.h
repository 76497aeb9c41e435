// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace kronalo {

// HH:MM'SS"CC; hours are never cut (up to 1193), hundredths truncated.
std::string FormatElapsed(std::uint32_t ms);

// The same into a caller's buffer (at least 16 bytes); returns the length. No allocation.
std::size_t formatElapsedTo(std::uint32_t ms, char* out);

} // namespace kronalo
