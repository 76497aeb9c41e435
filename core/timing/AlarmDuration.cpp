// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/AlarmDuration.h"

namespace kronalo {

std::uint32_t alarmDuration(std::int32_t hours, std::int32_t minutes, std::int32_t seconds)
{
    // Unsigned 32-bit arithmetic: every product and the sum wrap modulo 2^32.
    const auto h = static_cast<std::uint32_t>(hours);
    const auto m = static_cast<std::uint32_t>(minutes);
    const auto s = static_cast<std::uint32_t>(seconds);
    return h * 3600000u + m * 60000u + s * 1000u;
}

} // namespace kronalo
