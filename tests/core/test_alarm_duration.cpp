// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm duration the settings dialog's hours, minutes and seconds give.
#include <gtest/gtest.h>

#include <cstdint>

#include "core/timing/AlarmDuration.h"

namespace kronalo::test {
namespace {

TEST(AlarmDurationTest, IsTheSumModulo2To32)
{
    const struct {
        const char* name;
        std::int32_t hours;
        std::int32_t minutes;
        std::int32_t seconds;
        std::uint32_t expectedMs;
    } cases[] = {
        {"zero", 0, 0, 0, 0u},
        {"the dialog's first value", 0, 10, 0, 600000u},
        {"each part weighed", 1, 2, 3, 3723000u},
        // Minutes and seconds are not limited to 59: they simply add up.
        {"unbounded parts", 0, 90, 125, 5525000u},
        // The last whole hour that fits, and the first that wraps past 2^32 ms.
        {"largest whole hours", 1193, 0, 0, 4294800000u},
        {"hours wrap", 1194, 0, 0, 3432704u},
        // Each product fits; only the sum passes 2^32.
        {"last second before the wrap", 1193, 2, 47, 4294967000u},
        {"sum wraps", 1193, 2, 48, 704u},
        // A product beyond 32 bits wraps in itself before the sum.
        {"largest seconds", 0, 0, 2147483647, 4294966296u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alarmDuration(c.hours, c.minutes, c.seconds), c.expectedMs) << c.name;
}

} // namespace
} // namespace kronalo::test
