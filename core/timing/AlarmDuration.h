// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace kronalo {

// The alarm duration in milliseconds set by the settings dialog's hours, minutes
// and seconds: h x 3600000 + m x 60000 + s x 1000, taken modulo 2^32 as the
// unsigned tick arithmetic it is compared with.
std::uint32_t alarmDuration(std::int32_t hours, std::int32_t minutes, std::int32_t seconds);

} // namespace kronalo
