// SPDX-License-Identifier: GPL-3.0-or-later
// The heartbeat run as the program runs it: it sleeps for the engine's
// nextTickDelay() and ticks, so every visible moment comes at the tick that
// wakes for it: the caption's second, a chime, a flash's end, the countdown,
// the alarm; and it wakes no more often than those moments need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/EngineFixture.h"

namespace kronalo::test {
namespace {

class HeartbeatTest : public EngineFixture {
protected:
    // Starts the program at 9:00:00 and the given milliseconds, with these chime entries.
    void startAt(int ms, const std::string& lines = {})
    {
        writeFile(iniPath(), "");
        writeFile(datPath(), lines);
        platform.setTimeOfDay(9, 0, 0, ms);
        engine.FormCreate();
        startMs = elapsed();
    }
    // The time of day in ms, which these tests keep before midnight.
    long long elapsed() const { return platform.dayMs; }

    // Sleeps as the heartbeat does and ticks, until `ms` of real time have passed
    // or `stop` holds after a tick. Returns the moments of the ticks, in ms since midnight.
    std::vector<long long> run(long long ms, const std::function<bool()>& stop = {})
    {
        std::vector<long long> ticks;
        const long long end = elapsed() + ms;
        for (;;) {
            const std::uint32_t delay = engine.nextTickDelay();
            if (elapsed() + delay > end) {
                platform.advance(static_cast<std::uint32_t>(end - elapsed()));
                return ticks;
            }
            platform.advance(delay);
            engine.Timer1Timer();
            ticks.push_back(elapsed());
            if (stop && stop())
                return ticks;
        }
    }
    // Runs until `probe` holds after a tick; the moment of that tick, in ms since midnight.
    long long until(const std::function<bool()>& probe, long long limit = 20000)
    {
        const auto ticks = run(limit, probe);
        EXPECT_TRUE(probe()) << "still not so " << limit << " ms later";
        return ticks.empty() ? -1 : ticks.back();
    }
    int beeps() const
    {
        return static_cast<int>(std::count(platform.beeps.begin(), platform.beeps.end(), BeepKind::Ok));
    }

    long long startMs = 0;
};

TEST_F(HeartbeatTest, IdleItWakesOncePerSecondJustAfterTheSecondTheCaptionShows)
{
    startAt(437);
    std::vector<long long> changes;
    std::string shown = view.caption;
    const long long end = elapsed() + 10000;
    while (elapsed() < end) {
        run(1, [&] { return view.caption != shown; });
        if (view.caption != shown) {
            shown = view.caption;
            changes.push_back(elapsed());
        }
    }
    ASSERT_GE(changes.size(), 10u);
    for (std::size_t i = 1; i < changes.size(); ++i)
        EXPECT_LT(changes[i] % 1000, 20) << "caption " << i << " at " << changes[i];

    // Ten seconds of an idle program: one tick a second, and the first at once.
    const std::vector<long long> ticks = run(10000);
    EXPECT_LE(ticks.size(), 10u);
    EXPECT_GE(ticks.size(), 9u);
}

TEST_F(HeartbeatTest, WhileTimingTheDisplayChangesEveryTenthOfASecond)
{
    startAt(437);
    run(2000);
    engine.btn_StartClick();
    std::vector<std::string> shown;
    const std::vector<long long> ticks = run(1000, [&] {
        shown.push_back(view.elapsedText);
        return false;
    });
    EXPECT_GE(ticks.size(), 10u);
    EXPECT_LE(ticks.size(), 11u);
    EXPECT_EQ(std::unique(shown.begin(), shown.end()) - shown.begin(), static_cast<long>(shown.size()));
    EXPECT_EQ(platform.appTitle, "KRN:" + view.elapsedText);
}

TEST_F(HeartbeatTest, AChimeRingsWithinATickAfterItsSecondAndItsFlashLastsASecond)
{
    startAt(437, "09:00:05=a\r\n");
    const long long rung = until([&] { return beeps() == 1; });
    EXPECT_GT(rung, 9 * 3600000LL + 5000);
    EXPECT_LE(rung, 9 * 3600000LL + 5000 + kHeartbeatMs);
    EXPECT_EQ(view.panel, clYellow);
    const long long ended = until([&] { return view.panel == clGreen; });
    EXPECT_GT(ended, 9 * 3600000LL + 6000);
    EXPECT_LE(ended, 9 * 3600000LL + 6000 + kHeartbeatMs);
}

TEST_F(HeartbeatTest, TheBacklightLastsBetweenOneSecondAndOneTickMore)
{
    startAt(437);
    run(1300);
    const long long pressed = elapsed();
    engine.BitBtn1Click();
    const long long ended = until([&] { return view.panel == clGreen; });
    EXPECT_GT(ended - pressed, 1000);
    EXPECT_LE(ended - pressed, 1000 + kHeartbeatMs);
}

TEST_F(HeartbeatTest, TheCountdownShowsEachDigitAndStartsAsItDidEveryTenthOfASecond)
{
    startAt(437);
    engine.state().CountdownSeconds = 3;
    run(1250);
    const long long pressed = elapsed();
    engine.btn_StartClick();
    std::vector<std::string> shown;
    const long long started = until([&] {
        if (shown.empty() || shown.back() != view.countdownLabel)
            shown.push_back(view.countdownLabel);
        return engine.state().Running;
    });
    EXPECT_EQ(shown, (std::vector<std::string>{"3", "2", "1"}));
    // The count reaches 0 on the first tick at or after three seconds, timing starts on the next.
    EXPECT_GT(started - pressed, 3000 + kHeartbeatMs / 2);
    EXPECT_LE(started - pressed, 3000 + 2 * kHeartbeatMs);
}

TEST_F(HeartbeatTest, TheAlarmFiresAtTheFirstTickPastItsDuration)
{
    startAt(437);
    engine.state().AlarmArmed = true;
    engine.state().AlarmMs = 2000;
    view.forceStopBox = true;
    run(333);
    engine.btn_StartClick();
    until([&] { return view.noticeShowCount == 1; });
    EXPECT_GT(engine.state().AccumulatedMs, 2000u);
    EXPECT_LE(engine.state().AccumulatedMs, 2000u + kHeartbeatMs);
    EXPECT_EQ(view.panel, clRed);

    // Armed again while stopped above the duration: it fires on the next tick, not a second later.
    engine.state().AlarmArmed = true;
    engine.state().AlarmMs = 1000;
    EXPECT_LE(engine.nextTickDelay(), kHeartbeatMs);
}

TEST_F(HeartbeatTest, AfterASuspendThePassedChimesRingOnePerTick)
{
    startAt(0, "09:00:10=a\r\n09:00:20=b\r\n09:00:30=c\r\n09:30:00=d\r\n");
    run(2000);
    // Suspended for a minute: both clocks go on, no tick comes.
    platform.advance(60000);
    std::vector<long long> rung;
    run(2000, [&] {
        if (beeps() > static_cast<int>(rung.size()))
            rung.push_back(elapsed());
        return false;
    });
    ASSERT_EQ(rung.size(), 3u);
    EXPECT_LE(rung[0] - (9 * 3600000LL + 62000), 1000 + 2);
    EXPECT_GE(rung[1] - rung[0], kHeartbeatMs);
    EXPECT_GE(rung[2] - rung[1], kHeartbeatMs);
    EXPECT_LE(rung[2] - rung[0], 2 * kHeartbeatMs + 10);
    EXPECT_EQ(view.chimeCaption, "Chime:9:30:00");
}

TEST_F(HeartbeatTest, ANewTimeZoneIsFollowedWithinASecond)
{
    startAt(437, "09:30:00=a\r\n11:00:00=b\r\n");
    run(1500);
    // The zone moves the time of day an hour on between two ticks.
    platform.dayMs += 3600000;
    ++platform.zoneChanges;
    const long long moved = elapsed();
    const long long followed = until([&] { return view.caption.rfind("Kronalo[10:", 0) == 0; });
    EXPECT_LE(followed - moved, 1000 + 2);
    EXPECT_EQ(view.chimeCaption, "Chime:11:00:00");
    EXPECT_EQ(beeps(), 0);
}

TEST_F(HeartbeatTest, APressThatStartsSomethingIsFollowedWithinATick)
{
    startAt(437);
    run(1600);
    engine.btn_StartClick();
    EXPECT_LE(engine.nextTickDelay(), kHeartbeatMs + 2);
    engine.btn_StartClick();
    engine.BitBtn1Click();
    EXPECT_LE(engine.nextTickDelay(), 1000 + 2);
    // A caption blanked by the activation of a program running minimised is written again at once.
    engine.state().RunMinimized = true;
    engine.FormActivate();
    EXPECT_EQ(view.caption, "");
    EXPECT_LE(engine.nextTickDelay(), kHeartbeatMs);
}

} // namespace
} // namespace kronalo::test
