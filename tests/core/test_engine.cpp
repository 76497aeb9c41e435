// SPDX-License-Identifier: GPL-3.0-or-later
// Elapsed time, the heartbeat, flashes, layouts, the countdown and the alarm,
// driven by a clock the test owns.
#include <gtest/gtest.h>

#include <vector>

#include "core/Failure.h"
#include "core/timing/FormatElapsed.h"
#include "tests/support/EngineFixture.h"

namespace kronalo::test {
namespace {

// Drives the timing engine through its button, window and timer handlers, with a fake platform for
// clock, title and sounds and a fake view for labels and colours. A tick moves the fake clock on
// by 100 ms and runs the timer handler, so tests count time in ticks and use a bare clock advance
// to land between them. The engine has to be created before it is used; what creation reads, such
// as the screen or the settings file, has to be set earlier still. Inputs go in through the view's
// boxes or the engine's state, and results are read back from state, view and platform.
struct ElapsedCase {
    const char* name;
    std::uint32_t ms;
    const char* text;
};

class FormatElapsedTest : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(FormatElapsedTest, WritesHoursMinutesSecondsHundredths)
{
    EXPECT_EQ(FormatElapsed(GetParam().ms), GetParam().text);
}

// Hours are neither wrapped at a day nor cut to two digits: 360000000 ms is 100 hours. The largest
// 32-bit count is 1193 h with 167295 ms left over, which is 2 min 47.295 s and so ends in 29 after
// truncation.
INSTANTIATE_TEST_SUITE_P(Examples, FormatElapsedTest,
                         ::testing::Values(ElapsedCase{"Zero", 0, "00:00'00\"00"},
                                           ElapsedCase{"HundredthsTruncated", 1999, "00:00'01\"99"},
                                           ElapsedCase{"JustBeforeAMinute", 59995, "00:00'59\"99"},
                                           ElapsedCase{"OneHour", 3600000, "01:00'00\"00"},
                                           ElapsedCase{"HundredHours", 360000000, "100:00'00\"00"},
                                           ElapsedCase{"LargestCount", 4294967295u, "1193:02'47\"29"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Creates the engine's form before each test. A test that must prepare the screen or the settings
// file first uses EngineFixture directly and calls FormCreate itself.
class EngineTest : public EngineFixture {
protected:
    void SetUp() override { engine.FormCreate(); }
};

TEST_F(EngineTest, StartStopAndStartAgainContinueFromTheFrozenValue)
{
    engine.btn_StartClick();
    EXPECT_TRUE(engine.state().Running);
    EXPECT_EQ(view.startCaption, "Stop");
    EXPECT_FALSE(view.resetEnabled);
    EXPECT_EQ(platform.appTitle, "KRN:00:00'00\"00"); // at the click, before any tick

    tick(12); // 1.2 s
    EXPECT_EQ(view.elapsedText, "00:00'01\"20");
    EXPECT_EQ(platform.appTitle, "KRN:" + view.elapsedText);

    platform.advance(70); // the stop comes between ticks: those 70 ms are not counted
    engine.btn_StartClick();
    EXPECT_EQ(engine.state().AccumulatedMs, 1200u);
    EXPECT_EQ(view.startCaption, "Start");
    EXPECT_TRUE(view.resetEnabled);
    EXPECT_EQ(platform.appTitle, "Kronalo");

    tick(5); // stopped: nothing moves
    EXPECT_EQ(view.elapsedText, "00:00'01\"20");

    // The 500 ms spent stopped are not added: the run goes on from 1200 ms, and three ticks bring
    // it to 1500.
    engine.btn_StartClick();
    EXPECT_EQ(platform.appTitle, "KRN:00:00'01\"20"); // the frozen value, until the first tick
    tick(3);
    EXPECT_EQ(view.elapsedText, "00:00'01\"50");
}

TEST_F(EngineTest, StartAndStopWithinOneIntervalLeaveTheValue)
{
    engine.btn_StartClick();
    tick(4);
    engine.btn_StartClick();
    engine.btn_StartClick();
    // No tick falls inside this second run, so its 50 ms are dropped and the 400 ms of the first
    // run stay.
    platform.advance(50);
    engine.btn_StartClick();
    EXPECT_EQ(engine.state().AccumulatedMs, 400u);
    EXPECT_EQ(view.elapsedText, "00:00'00\"40");
}

TEST_F(EngineTest, ResetZeroesRestoresBackgroundAndArmsFromTheCheckBox)
{
    engine.btn_StartClick();
    tick(10);
    engine.btn_StartClick();
    // Panel and title are set by hand to what an alarm leaves behind, so the checks can tell what
    // Reset restores from what it leaves alone.
    view.panel = clRed;
    platform.appTitle = "Kronalo[時間超過]";
    // Changes just the box in the view; the engine's AlarmArmed must follow from Reset reading it.
    view.alarmBox = true;

    engine.btn_ResetClick();

    EXPECT_EQ(view.elapsedText, "00:00'00\"00");
    EXPECT_EQ(engine.state().ElapsedMs, 0u);
    EXPECT_EQ(engine.state().AccumulatedMs, 0u);
    EXPECT_EQ(view.panel, clGreen);
    EXPECT_TRUE(engine.state().AlarmArmed);
    EXPECT_EQ(platform.appTitle, "Kronalo[時間超過]"); // the title is not Reset's business
}

TEST_F(EngineTest, ElapsedTimeIsContinuousAcrossTheTickCounterWrap)
{
    // The third tick carries the 32-bit counter past its maximum, to 49. Unsigned subtraction of
    // the start value still gives 300, while comparing the raw values would see time run
    // backwards.
    platform.tick = 0xFFFFFFFFu - 250;
    engine.btn_StartClick();
    std::uint32_t last = 0;
    for (int i = 0; i < 10; ++i) {
        tick();
        EXPECT_EQ(engine.state().ElapsedMs, last + 100);
        last = engine.state().ElapsedMs;
    }
    EXPECT_EQ(view.elapsedText, "00:00'01\"00");
}

TEST_F(EngineTest, RunMinimisedMinimisesOnStartAndStopsOnRestore)
{
    engine.state().RunMinimized = true;
    engine.btn_StartClick();
    EXPECT_EQ(platform.minimizeCount, 1);
    tick(3);
    // Restoring the window acts as the stop button for a run started minimised, and keeps the 300
    // ms of the last tick.
    engine.AppRestore();
    EXPECT_FALSE(engine.state().Running);
    EXPECT_EQ(engine.state().AccumulatedMs, 300u);

    engine.AppRestore(); // restoring after a stop changes nothing
    EXPECT_EQ(engine.state().AccumulatedMs, 300u);
}

TEST_F(EngineTest, ActivationKeepsTheWindowOnTopAndBlanksTheCaptionWhenRunningMinimised)
{
    // One tick first, so that a caption exists and the check for a caption that is not empty means
    // something.
    tick();
    engine.FormActivate();
    EXPECT_EQ(platform.topmostRequests.back(), WindowId::Main);
    EXPECT_NE(view.caption, "");
    engine.state().RunMinimized = true;
    engine.FormActivate();
    EXPECT_EQ(view.caption, "");
    // The blank lasts until the next tick, which writes the clock into the caption again. The hour
    // has no leading zero.
    tick();
    EXPECT_EQ(view.caption, "Kronalo[9:00:00]");
}

TEST_F(EngineTest, CaptionClockFollowsTheRegionalSettings)
{
    platform.setTimeOfDay(17, 30, 0);
    engine.Timer1Timer();
    EXPECT_EQ(view.caption, "Kronalo[17:30:00]");

    platform.regional.twelveHour = true;
    platform.regional.pmDesignator = "午後";
    platform.regional.designatorBeforeTime = true;
    // New regional settings are handed to the engine by this call, ahead of the tick that writes
    // the caption. 17:30 then becomes 5:30 with the designator in front.
    engine.refreshRegionalSettings();
    engine.Timer1Timer();
    EXPECT_EQ(view.caption, "Kronalo[午後 5:30:00]");
}

// ---------------------------------------------------------------- flashes

TEST_F(EngineTest, BacklightLightsForOneSecondThenRestores)
{
    engine.BitBtn1Click();
    EXPECT_EQ(view.panel, clAqua);
    platform.advance(1000); // exactly the end: still lit
    // The handler is called directly because tick() would move the clock on and miss the exact
    // end. The flash ends when more than 1000 ms have passed, so the next tick, at 1100, restores
    // the colour.
    engine.Timer1Timer();
    EXPECT_EQ(view.panel, clAqua);
    tick();
    EXPECT_EQ(view.panel, clGreen);
    EXPECT_FALSE(engine.state().Flashing);
}

TEST_F(EngineTest, SecondBacklightWithinASecondLeavesAqua)
{
    engine.BitBtn1Click();
    tick(5);
    engine.BitBtn1Click();
    // Two seconds are well past the end of either flash, so the aqua seen here is what stays on
    // the panel, not a flash still lit.
    tick(20);
    EXPECT_EQ(view.panel, clAqua);
}

TEST_F(EngineTest, FlashOverTheWarningColourBringsItBack)
{
    engine.state().AlarmArmed = true; // the alarm fires on the first tick
    engine.btn_StartClick();
    tick();
    ASSERT_EQ(view.panel, clRed);
    engine.BitBtn1Click();
    tick(11);
    EXPECT_EQ(view.panel, clRed);
}

TEST_F(EngineTest, FlashBegunJustBeforeMidnightEndsOneSecondLater)
{
    // The flash starts at 23:59:59.500. After nine ticks 900 ms have passed and after eleven 1100,
    // though the time of day has dropped to almost zero in between; a plain comparison of times of
    // day would go wrong here.
    platform.setTimeOfDay(23, 59, 59, 500);
    engine.BitBtn1Click();
    tick(9); // 00:00:00.400
    EXPECT_EQ(view.panel, clAqua);
    tick(2); // 00:00:00.600
    EXPECT_EQ(view.panel, clGreen);
}

TEST_F(EngineTest, AlarmDuringAFlashLastsOnlyUntilTheFlashEnds)
{
    view.alarmBox = true;
    // Reset arms the alarm from the check box, so the box must be ticked before this call.
    engine.btn_ResetClick();
    engine.btn_StartClick();
    engine.BitBtn1Click();
    tick(); // elapsed 100 > duration 0: the alarm fires during the flash
    EXPECT_EQ(view.panel, clRed);
    // The flash began on a green panel, so its end at 1100 ms paints green over the alarm's red.
    tick(10);
    EXPECT_EQ(view.panel, clGreen);
}

// ---------------------------------------------------------------- layouts

TEST_F(EngineTest, LayoutSwitchKeepsTheBottomRightCorner)
{
    const WindowPos start = view.pos;
    // On the 1024 by 768 fake screen the normal layout takes 214 by 174, which puts its top left
    // corner at 810, 594.
    EXPECT_EQ(start.left, 1024 - 214);
    EXPECT_EQ(start.top, 768 - 174);

    engine.BitBtn3Click();
    EXPECT_TRUE(view.compact);
    EXPECT_EQ(view.pos.left + view.windowWidth(), 1024);
    EXPECT_EQ(view.pos.top + view.windowHeight(), 768);

    // Switching back must give the very first position, so repeated switching does not make the
    // window drift.
    engine.BitBtn3Click();
    EXPECT_FALSE(view.compact);
    EXPECT_EQ(view.pos.left, start.left);
    EXPECT_EQ(view.pos.top, start.top);
}

TEST_F(EngineFixture, StartsInTheBottomRightCornerOfThePrimaryScreenWhereverItLies)
{
    // A primary screen right of and below another one.
    platform.screen = {1280, 1024, 1920, 56};
    // The screen is set before this call because creation places the window. The right edge
    // belongs at 1920 + 1280 = 3200 and the bottom at 56 + 1024 = 1080; ignoring the screen's
    // origin would put the window on the other screen.
    engine.FormCreate();
    EXPECT_EQ(view.pos.left + view.windowWidth(), 1920 + 1280);
    EXPECT_EQ(view.pos.top + view.windowHeight(), 56 + 1024);
}

struct FrameLearntCase {
    const char* name;
    const char* settings; // nullptr: no settings file
};

// Takes WithParamInterface instead of TestWithParam, because EngineFixture already brings in
// ::testing::Test and a second copy of that base would be ambiguous.
class PlacedAgainWhenTheFrameIsKnown : public EngineFixture, public ::testing::WithParamInterface<FrameLearntCase> {};

// The frame is learnt after creation: placed again, the window is where a start
// that knew the frame from the beginning puts it.
TEST_P(PlacedAgainWhenTheFrameIsKnown, AsIfKnownAtCreation)
{
    // The file has to exist before FormCreate, which reads it; the case without settings leaves it
    // absent.
    if (GetParam().settings)
        writeFile(iniPath(), GetParam().settings);
    engine.FormCreate();
    const int layouts = view.layoutCount;
    // The frame appears now, 10 wider and 31 higher than creation knew, and outerSizeKnown tells
    // the engine to place the window again.
    view.extraWidth = 10;
    view.extraHeight = 31;
    engine.outerSizeKnown();
    EXPECT_EQ(view.layoutCount, layouts) << "laid out again, which shows the layout's labels";

    // The reference is a second engine on the same platform and settings file, whose view has the
    // frame from the start. The expected position comes from it, so the cases need no coordinates
    // of their own.
    FakeMainView known;
    known.extraWidth = 10;
    known.extraHeight = 31;
    MainEngine fresh{platform, known};
    fresh.FormCreate();
    EXPECT_EQ(view.compact, known.compact);
    EXPECT_EQ(view.pos.left, known.pos.left);
    EXPECT_EQ(view.pos.top, known.pos.top);
    EXPECT_EQ(engine.state().MiniMode, fresh.state().MiniMode);
}

// The rows differ in how much of the position is stored: nothing, the layout alone, Top without
// Left, a full position, and one that lies beyond the 1024 by 768 screen.
INSTANTIATE_TEST_SUITE_P(
    Settings, PlacedAgainWhenTheFrameIsKnown,
    ::testing::Values(FrameLearntCase{"NoFile", nullptr}, FrameLearntCase{"NormalLayoutOnly", "[WinPos]\nMini=0\n"},
                      FrameLearntCase{"CompactLayoutOnly", "[WinPos]\nMini=1\n"},
                      FrameLearntCase{"TopOnly", "[WinPos]\nTop=100\nMini=1\n"},
                      FrameLearntCase{"Stored", "[WinPos]\nTop=100\nLeft=200\nMini=0\n"},
                      FrameLearntCase{"PastTheBottomRight", "[WinPos]\nTop=5000\nLeft=5000\nMini=1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- countdown

struct CountdownCase {
    const char* name;
    int seconds;
};

class CountdownTimeline : public EngineFixture, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(CountdownTimeline, ShowsEachDigitOneTickLateAndStartsOnTheTickAfterZero)
{
    const int seconds = GetParam().seconds;
    engine.FormCreate();
    engine.state().CountdownSeconds = seconds;
    engine.btn_StartClick();
    // With a length above zero the click opens the countdown and timing waits, so the button still
    // reads Start.
    ASSERT_TRUE(view.countdownShown);
    EXPECT_FALSE(engine.state().Running);
    EXPECT_EQ(view.startCaption, "Start");

    std::vector<std::string> shown;
    int ms = 0;
    // The limit ends the loop if timing never starts. The longest case needs 10100 ms, well below
    // it.
    while (!engine.state().Running && ms < 20000) {
        tick();
        ms += 100;
        // A digit stays for many ticks, so repeats are folded and the list holds the changes: for
        // three seconds "3", "2", "1".
        if (shown.empty() || shown.back() != view.countdownLabel)
            shown.push_back(view.countdownLabel);
    }
    std::vector<std::string> expected;
    for (int s = seconds; s >= 1; --s)
        expected.push_back(std::to_string(s));
    EXPECT_EQ(shown, expected); // no leading zero, never "0"
    // The count reaches 0 on the first tick at or after the length, timing starts on the next.
    EXPECT_EQ(ms, seconds * 1000 + 100);
    EXPECT_FALSE(view.countdownShown);
}

INSTANTIATE_TEST_SUITE_P(Lengths, CountdownTimeline,
                         ::testing::Values(CountdownCase{"One", 1}, CountdownCase{"Three", 3},
                                           CountdownCase{"Ten", 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ZeroOrNegativeCountdownStartsAtOnce)
{
    for (int length : {0, -5}) {
        engine.state().CountdownSeconds = length;
        engine.btn_StartClick();
        EXPECT_TRUE(engine.state().Running) << length;
        EXPECT_FALSE(view.countdownShown);
        // Stops the run again, so that the second length also begins from a stopped engine.
        engine.btn_StartClick();
    }
}

TEST_F(EngineTest, StartDuringTheCountdownRestartsIt)
{
    engine.state().CountdownSeconds = 3;
    engine.btn_StartClick();
    tick(25);
    engine.btn_StartClick();
    // This is 5 s after the first press, when a countdown that had not restarted would long have
    // ended. The new one needs 3100 ms from the second press, which the next seven ticks pass with
    // 3200.
    tick(25); // 2.5 s after the second press
    EXPECT_FALSE(engine.state().Running);
    tick(7);
    EXPECT_TRUE(engine.state().Running);
}

TEST_F(EngineTest, AbortedCountdownRunsOnHiddenAndStartsNothing)
{
    engine.state().CountdownSeconds = 3;
    engine.btn_StartClick();
    tick(5);
    // Hides the countdown in the view without telling the engine. The engine counts on past zero,
    // but a countdown that runs out while hidden does not start timing.
    view.hideCountdown(); // the abort button
    const auto topmost = platform.topmostRequests.size();
    tick(40);
    EXPECT_FALSE(engine.state().Running);
    EXPECT_LE(engine.state().CountdownLeft, 0);
    EXPECT_GT(platform.topmostRequests.size(), topmost); // kept on top while counting hidden
}

TEST_F(EngineTest, CountdownSurvivesTheTickCounterWrap)
{
    // The counter wraps on the sixteenth tick, in the middle of the countdown. The timeline stays
    // that of any three-second count: zero at tick 30, start at tick 31.
    platform.tick = 0xFFFFFFFFu - 1500;
    engine.state().CountdownSeconds = 3;
    engine.btn_StartClick();
    tick(30);
    EXPECT_FALSE(engine.state().Running);
    tick();
    EXPECT_TRUE(engine.state().Running);
}

TEST_F(EngineTest, ConfirmingAZeroLengthDuringACountdownStartsOnTheNextTick)
{
    engine.state().CountdownSeconds = 5;
    engine.btn_StartClick();
    tick(3);
    DialogValues values;
    values.countdownSeconds = 0;
    values.backColor = clGreen;
    engine.confirmSettings(values);
    // Just 400 ms have passed since the click, so a start here must come from the new length; the
    // old one would have run to 5100 ms.
    tick();
    EXPECT_TRUE(engine.state().Running);
}

// ---------------------------------------------------------------- alarm

class AlarmTest : public EngineTest {
protected:
    // Arms the alarm straight in the state, without Reset and its check box, so a test can pick
    // the duration and the sound. Force stop goes into the view, where the engine looks for it. An
    // empty wave means no sound file, which gives a beep in the case without force stop.
    void arm(std::uint32_t ms, bool forceStop, const std::string& wave = {})
    {
        engine.state().AlarmArmed = true;
        engine.state().AlarmMs = ms;
        engine.state().AlarmWave = wave;
        view.forceStopBox = forceStop;
    }
};

TEST_F(AlarmTest, FiresOncePerArmingWhenTheElapsedTimePassesTheDuration)
{
    arm(1000, false);
    engine.btn_StartClick();
    tick(10); // exactly 1000: not yet
    EXPECT_EQ(view.panel, clGreen);
    tick();
    EXPECT_EQ(view.panel, clRed);
    EXPECT_EQ(platform.beeps, std::vector<BeepKind>{BeepKind::Question});
    EXPECT_FALSE(engine.state().AlarmArmed);
    EXPECT_TRUE(engine.state().Running); // no force stop: timing goes on
    EXPECT_TRUE(engine.state().TimeOver);
    tick(50);
    EXPECT_EQ(platform.beeps.size(), 1u);
    EXPECT_EQ(platform.appTitle, "KRN:" + view.elapsedText); // the time-over title lasted one tick
    engine.btn_StartClick();
    EXPECT_FALSE(engine.state().TimeOver) << "over only while timing runs on";
}

TEST_F(AlarmTest, WithASoundFileAndNoForceStopItIsSilent)
{
    arm(0, false, "/sounds/alarm.wav");
    engine.btn_StartClick();
    tick();
    // Having a sound file suppresses the beep, and without force stop the file is not played
    // either.
    EXPECT_TRUE(platform.beeps.empty());
    EXPECT_TRUE(platform.sounds.empty());
}

TEST_F(AlarmTest, ForceStopRestoresStopsAndOpensTheNotice)
{
    engine.state().RunMinimized = true;
    arm(500, true, "/sounds/alarm.wav");
    engine.btn_StartClick(); // minimises
    tick(6);
    EXPECT_EQ(platform.restoreCount, 1);
    EXPECT_FALSE(engine.state().Running);
    EXPECT_EQ(engine.state().AccumulatedMs, 600u); // the first value above the duration
    EXPECT_EQ(view.noticeShowCount, 1);
    EXPECT_EQ(platform.appTitle, "Kronalo");
    EXPECT_EQ(view.panel, clRed);
    EXPECT_FALSE(engine.state().TimeOver);

    // Above the other windows, calling for attention and looping its sound from
    // the moment it shows, but never taking the keyboard from where the user types.
    EXPECT_EQ(platform.bringToFrontCount, 0);
    ASSERT_FALSE(platform.topmostRequests.empty());
    EXPECT_EQ(platform.topmostRequests.back(), WindowId::Notice);
    EXPECT_EQ(platform.flashes, (std::vector<std::pair<WindowId, bool>>{{WindowId::Notice, true}}));
    ASSERT_EQ(platform.sounds.size(), 1u);
    EXPECT_EQ(platform.sounds[0].file, "/sounds/alarm.wav");
    EXPECT_TRUE(platform.sounds[0].loop);

    // The user turns to it: the sound starts again from its beginning.
    engine.noticeActivate();
    ASSERT_EQ(platform.sounds.size(), 2u);
    EXPECT_TRUE(platform.sounds[1].loop);
    engine.noticeOk();
    EXPECT_EQ(platform.stopCount, 1);
}

TEST_F(AlarmTest, FiringWhileStoppedKeepsTheTimeOverTitleUntilTheNextStart)
{
    engine.btn_StartClick();
    tick(20);
    engine.btn_StartClick();
    arm(1000, false);
    tick();
    EXPECT_EQ(platform.appTitle, "Kronalo[時間超過]");
    EXPECT_FALSE(engine.state().TimeOver);
    tick(10);
    EXPECT_EQ(platform.appTitle, "Kronalo[時間超過]");
}

TEST(NoticeBlinkTest, AlternatesFromTheWindowTextColour)
{
    auto first = MainEngine::nextNoticeBlink(clWindowText);
    EXPECT_EQ(first.fontColor, clBlack);
    EXPECT_EQ(first.backColor, clBtnFace);
    EXPECT_FALSE(first.flash);
    auto second = MainEngine::nextNoticeBlink(first.fontColor);
    EXPECT_EQ(second.fontColor, clYellow);
    EXPECT_EQ(second.backColor, clRed);
    EXPECT_TRUE(second.flash);
    EXPECT_EQ(MainEngine::nextNoticeBlink(second.fontColor).fontColor, clBlack);

    // Counted from creation, the halves give the same colours.
    EXPECT_EQ(MainEngine::noticeBlinkAfter(0).fontColor, clWindowText);
    for (const std::uint64_t halves : {1u, 2u, 3u, 4u}) {
        const NoticeBlink after = MainEngine::noticeBlinkAfter(halves);
        EXPECT_EQ(after.fontColor, halves % 2 ? clBlack : clYellow) << halves;
        EXPECT_EQ(after.backColor, halves % 2 ? clBtnFace : clRed) << halves;
    }
}

TEST(ReportTextTest, AddsAFullStopUnlessTheTextEndsInOneOrBelow)
{
    // The rule looks at the last byte. Here that is 0xBC, which is above the full stop's 0x2E when
    // taken as unsigned; as a signed char it would be negative and the stop would be left out.
    EXPECT_EQ(reportText("ストリームへの書き込みエラー"), "ストリームへの書き込みエラー.");
    EXPECT_EQ(reportText("'' は時刻ではありません"), "'' は時刻ではありません.");
    EXPECT_EQ(reportText("done."), "done.");
    // The apostrophe is 0x27, below 0x2E, so nothing is added. In the quoted time message above,
    // the apostrophes stand at the front and do not count.
    EXPECT_EQ(reportText("quoted'"), "quoted'");
    EXPECT_EQ(reportText("abc"), "abc.");
}

} // namespace
} // namespace kronalo::test
