// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "core/timing/SpokenTime.h"

namespace kronalo {
namespace {

// Each row pairs a text as drawn with the Japanese reading that spokenTimes must return for it,
// and the one parameterised test compares the two for exact equality.
struct SpokenCase {
    const char* name;
    std::string drawn;
    std::string heard;
};

class SpokenTimeTest : public testing::TestWithParam<SpokenCase> {};

TEST_P(SpokenTimeTest, ReadsTimesInWordsAndLeavesTheRest)
{
    EXPECT_EQ(spokenTimes(GetParam().drawn), GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SpokenTimeTest,
    testing::Values(SpokenCase{"Zero", "00:00'00\"00", "0秒00"}, SpokenCase{"Minutes", "00:01'13\"88", "1分13秒88"},
                    SpokenCase{"HoursKeepTheirZeroMinutes", "01:00'03\"04", "1時間0分3秒04"},
                    SpokenCase{"AHundredHours", "100:59'59\"99", "100時間59分59秒99"},
                    SpokenCase{"Alarm", "Alarm:00:10'00\"00", "アラーム 10分0秒00"},
                    SpokenCase{"Chime", "Chime:12:27:52", "チャイム 12時27分52秒"},
                    SpokenCase{"ChimeShortHour", "Chime:9:00:05", "チャイム 9時0分5秒"},
                    SpokenCase{"NoChime", "Chime:No", "チャイムなし"},
                    SpokenCase{"NoChimeAnyCase", "chime:no", "チャイムなし"},
                    SpokenCase{"TwoTimesInOneText", "停止 00:00'12\"31 / 7:05:00", "停止 12秒31 / 7時5分0秒"},
                    SpokenCase{"NoTime", "時間です", "時間です"},
                    // Where a time begins and ends inside other digits, and what is not yet one.
                    SpokenCase{"ClockAfterADigit", "912:34:56", "912時34分56秒"},
                    SpokenCase{"DigitsAfterATime", "00:00'00\"001 1:23:45:67", "0秒001 1時23分45秒:67"},
                    SpokenCase{"IncompleteTimes", "12:3 1:2:3 00:00'0\"00", "12:3 1:2:3 00:00'0\"00"}),
    [](const testing::TestParamInfo<SpokenCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace kronalo
