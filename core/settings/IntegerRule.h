// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kronalo {

// Reads an integer written by a user or by the program: leading spaces, an optional
// sign and decimal digits within 32 bits, or a hexadecimal pattern after "$", "x",
// "X", "0x" or "0X" taken as a signed 32-bit value ("$FFFFFFFF" is -1).
// nullopt when the text breaks the rule.
std::optional<std::int32_t> parseIntegerText(std::string_view text);

} // namespace kronalo
