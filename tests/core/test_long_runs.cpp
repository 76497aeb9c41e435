// SPDX-License-Identifier: GPL-3.0-or-later
// Days of heartbeat ticks and jumps of the clocks, as a resume from suspend makes them.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/timing/FormatElapsed.h"
#include "tests/support/EngineFixture.h"

namespace kronalo::test {
namespace {

class LongRunTest : public EngineFixture {};

// Fifty days cover the wrap of the tick counter and of the elapsed count itself
// (both at 2^32 ms). A step of 997 ms keeps every hundredths digit in play.
TEST_F(LongRunTest, FiftyDaysOfTicksGiveAContinuousExactDisplay)
{
    engine.FormCreate();
    platform.tick = 0x80000000u; // the counter wraps about 24.9 days in
    engine.btn_StartClick();
    constexpr std::uint32_t step = 997;
    constexpr long long fiftyDays = 50LL * 86400000LL;
    std::uint32_t expected = 0;
    long long mismatches = 0;
    for (long long t = 0; t < fiftyDays; t += step) {
        platform.advance(step);
        engine.Timer1Timer();
        expected += step;
        if (engine.state().ElapsedMs != expected || view.elapsedText != FormatElapsed(expected))
            ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(platform.appTitle, "KRN:" + view.elapsedText);
}

TEST_F(LongRunTest, AResumeTwoHoursLaterCountsTheSuspensionAndFiresTheMissedChimesOnePerTick)
{
    writeFile(iniPath(), "");
    writeFile(datPath(), "10:00:00=a\r\n10:30:00=b\r\n11:00:00=c\r\n13:00:00=d\r\n");
    platform.setTimeOfDay(9, 30, 0);
    engine.FormCreate();
    engine.btn_StartClick();
    tick(10);
    EXPECT_EQ(view.elapsedText, "00:00'01\"00");

    // Suspended for two hours: both clocks jump together.
    platform.tick += 2 * 3600000u;
    platform.dayMs += 2 * 3600000LL;
    for (int fired = 1; fired <= 3; ++fired) {
        tick();
        EXPECT_EQ(std::count(platform.beeps.begin(), platform.beeps.end(), BeepKind::Ok), fired);
    }
    tick();
    EXPECT_EQ(std::count(platform.beeps.begin(), platform.beeps.end(), BeepKind::Ok), 3);
    EXPECT_EQ(view.chimeCaption, "Chime:13:00:00");
    EXPECT_EQ(view.elapsedText, "02:00'01\"40");
}

} // namespace
} // namespace kronalo::test
