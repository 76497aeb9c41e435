// SPDX-License-Identifier: GPL-3.0-or-later
// The alarm duration the settings dialog's hours, minutes and seconds give.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "core/timing/AlarmDuration.h"

namespace kronalo::test {
namespace {

struct DurationCase {
    const char* name;
    std::int32_t hours;
    std::int32_t minutes;
    std::int32_t seconds;
    std::uint32_t expectedMs;
};

void PrintTo(const DurationCase& c, std::ostream* os)
{
    *os << c.name;
}

class AlarmDurationTest : public ::testing::TestWithParam<DurationCase> {};

TEST_P(AlarmDurationTest, IsTheSumModulo2To32)
{
    const DurationCase& c = GetParam();
    EXPECT_EQ(alarmDuration(c.hours, c.minutes, c.seconds), c.expectedMs);
}

INSTANTIATE_TEST_SUITE_P(Cases, AlarmDurationTest,
                         ::testing::Values(DurationCase{"Zero", 0, 0, 0, 0u},
                                           DurationCase{"TheDialogsFirstValue", 0, 10, 0, 600000u},
                                           DurationCase{"EachPartWeighed", 1, 2, 3, 3723000u},
                                           // Minutes and seconds are not limited to 59: they simply add up.
                                           DurationCase{"UnboundedParts", 0, 90, 125, 5525000u},
                                           // The last hour that fits, and the first that wraps past 2^32 ms.
                                           DurationCase{"LargestWholeHours", 1193, 0, 0, 4294800000u},
                                           DurationCase{"WrapsPast2To32", 1194, 0, 0, 3432704u},
                                           // Each product fits; only the sum passes 2^32.
                                           DurationCase{"LastSecondBeforeTheWrap", 1193, 2, 47, 4294967000u},
                                           DurationCase{"SumWraps", 1193, 2, 48, 704u},
                                           // A product that overflows 32 bits wraps in itself before the sum.
                                           DurationCase{"LargestSeconds", 0, 0, 2147483647, 4294966296u}),
                         [](const ::testing::TestParamInfo<DurationCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace kronalo::test
