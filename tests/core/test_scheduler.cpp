// SPDX-License-Identifier: GPL-3.0-or-later
// The chime scheduler: which entry is next, firing one per tick, the label.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "core/Failure.h"
#include "tests/support/EngineFixture.h"

namespace kronalo::test {
namespace {

class SchedulerTest : public EngineFixture {
protected:
    // Starts the program at the given time with these data-file lines.
    void startAt(int h, int m, int s, int ms, const std::string& lines)
    {
        writeFile(iniPath(), "");
        writeFile(datPath(), lines);
        platform.setTimeOfDay(h, m, s, ms);
        engine.FormCreate();
    }
    int fired() const
    {
        return static_cast<int>(std::count(platform.beeps.begin(), platform.beeps.end(), BeepKind::Ok));
    }
};

TEST_F(SchedulerTest, StartUpBetweenEntriesPointsAtTheNextOne)
{
    startAt(10, 45, 0, 0, "12:00:00=lunch\r\n09:00:00=a\r\n10:30:00=b\r\n");
    EXPECT_EQ(engine.state().NextChimeIndex, 2);
    EXPECT_EQ(view.chimeCaption, "Chime:12:00:00");
    EXPECT_EQ(view.chimeHint, "lunch");
}

TEST_F(SchedulerTest, AFileFromAWindowsEditorRingsItsFirstEntryOnTime)
{
    // A UTF-8 byte-order mark before the first entry is the file's, not the entry's.
    startAt(9, 0, 0, 0,
            "\xEF\xBB\xBF"
            "09:30:00=first\r\n10:00:00=second\r\n");
    EXPECT_EQ(view.chimeCaption, "Chime:9:30:00");
    EXPECT_EQ(view.chimeHint, "first");
    tick();
    EXPECT_EQ(fired(), 0);
}

TEST_F(SchedulerTest, AnEntryAtExactlyTheStartTimeFiresOnTheFirstTickAfter)
{
    startAt(10, 30, 0, 0, "09:00:00=a\r\n10:30:00=b\r\n12:00:00=c\r\n");
    EXPECT_EQ(view.chimeCaption, "Chime:10:30:00");
    tick();
    EXPECT_EQ(fired(), 1);
    EXPECT_EQ(view.panel, clYellow);
    EXPECT_EQ(view.chimeCaption, "Chime:12:00:00");
    EXPECT_EQ(view.chimeHint, "c");
    tick(10); // one second after the scheduled time has passed: the flash ends
    EXPECT_EQ(view.panel, clGreen);
}

TEST_F(SchedulerTest, NothingLeftAtStartUpSaysNoAndKeepsTheDesignedHint)
{
    startAt(23, 0, 0, 0, "09:00:00=a\r\n");
    EXPECT_EQ(engine.state().NextChimeIndex, -1);
    EXPECT_EQ(view.chimeCaption, "Chime:No");
    EXPECT_EQ(view.chimeHint, "次のチャイムは");
    tick(100);
    EXPECT_EQ(fired(), 0);
}

TEST_F(SchedulerTest, AfterTheLastChimeNothingMoreIsSet)
{
    startAt(8, 59, 59, 900, "09:00:00=a\r\n");
    tick(2);
    EXPECT_EQ(fired(), 1);
    EXPECT_EQ(view.chimeCaption, "Chime:No");
    EXPECT_EQ(view.chimeHint, "チャイムは設定されていません");
}

TEST_F(SchedulerTest, SharedTimesFireOnConsecutiveTicksShowingTheFirstMessage)
{
    startAt(7, 59, 59, 950, "08:00:00=B\r\n08:00:00=A\r\n");
    EXPECT_EQ(view.chimeHint, "A");
    tick();
    EXPECT_EQ(fired(), 1);
    EXPECT_EQ(view.chimeHint, "A");
    tick();
    EXPECT_EQ(fired(), 2);
}

TEST_F(SchedulerTest, SwitchedOffKeepsThePointerAndFiresTheMissedOnesOnePerTick)
{
    startAt(9, 0, 0, 0, "09:30:00=a\r\n10:00:00=b\r\n10:30:00=c\r\n12:00:00=d\r\n");
    engine.state().ChimeEnabled = false;
    platform.setTimeOfDay(11, 0, 0);
    tick(5);
    EXPECT_EQ(fired(), 0);
    EXPECT_EQ(engine.state().NextChimeIndex, 0);

    engine.state().ChimeEnabled = true;
    for (int expected = 1; expected <= 3; ++expected) {
        tick();
        EXPECT_EQ(fired(), expected);
        EXPECT_EQ(view.panel, clGreen); // over a second late: the flash is not seen
    }
    tick();
    EXPECT_EQ(fired(), 3);
    EXPECT_EQ(view.chimeCaption, "Chime:12:00:00");
}

// A new time zone moves the time of day at a stroke. Forward, the entries it
// jumped over do not ring in a burst; back, those ahead again ring at their time.
TEST_F(SchedulerTest, ANewTimeZoneChoosesTheNextChimeAgainAsAtStartUp)
{
    startAt(10, 0, 0, 0, "09:00:00=a\r\n12:00:00=b\r\n15:00:00=c\r\n20:00:00=d\r\n");
    EXPECT_EQ(view.chimeCaption, "Chime:12:00:00");

    platform.setTimeOfDay(19, 0, 0); // nine hours east
    ++platform.zoneChanges;
    tick(5);
    EXPECT_EQ(fired(), 0);
    EXPECT_EQ(view.chimeCaption, "Chime:20:00:00");
    EXPECT_EQ(view.chimeHint, "d");

    platform.setTimeOfDay(10, 0, 0); // and back
    ++platform.zoneChanges;
    tick();
    EXPECT_EQ(view.chimeCaption, "Chime:12:00:00");
    platform.setTimeOfDay(11, 59, 59, 950);
    tick(2);
    EXPECT_EQ(fired(), 1);
    EXPECT_EQ(view.chimeCaption, "Chime:15:00:00");

    // The same jump without a zone change is the clock running on: the passed
    // entries ring one per tick, as always.
    platform.setTimeOfDay(21, 0, 0);
    tick(3);
    EXPECT_EQ(fired(), 3);
    EXPECT_EQ(view.chimeCaption, "Chime:No");
}

TEST_F(SchedulerTest, ChimeSoundPlaysTheFileOnceInsteadOfTheBeep)
{
    startAt(8, 59, 59, 950, "09:00:00=a\r\n");
    engine.state().ChimeWave = "/sounds/chime.wav";
    tick();
    EXPECT_TRUE(platform.beeps.empty());
    ASSERT_EQ(platform.sounds.size(), 1u);
    EXPECT_EQ(platform.sounds[0].file, "/sounds/chime.wav");
    EXPECT_FALSE(platform.sounds[0].loop);
}

TEST_F(SchedulerTest, AnUnreadableEntryAtStartUpStopsTheSelectionAndFiresAtOnce)
{
    writeFile(iniPath(), "");
    writeFile(datPath(), "\r\n09:00:00=a\r\n");
    platform.setTimeOfDay(10, 0, 0);
    try {
        engine.FormCreate();
        FAIL() << "the empty entry must be rejected";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "'' は時刻ではありません");
    }
    EXPECT_EQ(view.chimeCaption, "chime:");
    EXPECT_EQ(engine.state().NextChimeIndex, 0);

    // The first tick fires the empty entry; parsing the next succeeds.
    tick();
    EXPECT_EQ(fired(), 1);
    EXPECT_EQ(engine.state().NextChimeIndex, 1);
    tick(); // 09:00:00 has passed too
    EXPECT_EQ(fired(), 2);
    EXPECT_EQ(view.chimeCaption, "Chime:No");
}

TEST_F(SchedulerTest, AnUnreadableEntryInTheDutySkipsTheRestOfTheTickAndFiresNext)
{
    startAt(8, 59, 59, 950, "09:00:00=a\r\n");
    DialogValues values; // a hand-made entry arrives through the dialog's list
    values.backColor = clGreen;
    values.chimeList = {"09:00:00=a", "09:00:00x=bad"};
    // Chosen again as at start-up: the selection stops at the rejected entry.
    EXPECT_THROW(engine.confirmSettings(values), Failure);
    engine.state().ElapsedMs = 5000;
    engine.state().AlarmArmed = true; // due in the same tick, if the tick went on

    EXPECT_THROW(tick(), Failure);
    EXPECT_EQ(fired(), 1);
    EXPECT_TRUE(engine.state().AlarmArmed);
    EXPECT_EQ(view.chimeCaption, "Chime:9:00:00");

    EXPECT_NO_THROW(tick()); // fires the rejected entry, then the list is done
    EXPECT_EQ(fired(), 2);
    EXPECT_EQ(view.chimeCaption, "Chime:No");
    EXPECT_FALSE(engine.state().AlarmArmed);
}

// A confirmed change of the list chooses the next chime again, as at start-up.
struct EditCase {
    const char* name;
    const char* startList;
    ChimeList newList;
    const char* captionAfterOk;
    int firedBy1130; // chimes fired from 10:00 to 11:30
    int firedBy1230;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class ListEditTest : public SchedulerTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(ListEditTest, AnEntryAddedAheadOfNowRingsAtItsTimeOnce)
{
    const EditCase& c = GetParam();
    startAt(10, 0, 0, 0, c.startList);
    DialogValues values;
    values.backColor = clGreen;
    values.chimeList = c.newList;
    values.dataFile = datPath();
    engine.confirmSettings(values);
    EXPECT_EQ(view.chimeCaption, c.captionAfterOk);

    platform.setTimeOfDay(11, 30, 0);
    tick(5);
    EXPECT_EQ(fired(), c.firedBy1130);
    platform.setTimeOfDay(12, 30, 0);
    tick(5);
    EXPECT_EQ(fired(), c.firedBy1230) << "each entry once";
    EXPECT_EQ(view.chimeCaption, "Chime:No");
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ListEditTest,
    ::testing::Values(
        EditCase{"BeforeTheNextChime",
                 "08:00:00=a\r\n12:00:00=b\r\n",
                 {"08:00:00=a", "11:00:00=new", "12:00:00=b"},
                 "Chime:11:00:00",
                 1,
                 2},
        EditCase{"WhenNoChimeWasLeft", "08:00:00=a\r\n", {"08:00:00=a", "11:00:00=new"}, "Chime:11:00:00", 1, 1},
        EditCase{"DeletingTheNextChime",
                 "08:00:00=a\r\n11:00:00=b\r\n12:00:00=c\r\n",
                 {"08:00:00=a", "12:00:00=c"},
                 "Chime:12:00:00",
                 0,
                 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SchedulerTest, AChimeAtTheLastSecondOfTheDayStillEndsItsFlash)
{
    startAt(23, 59, 59, 0, "23:59:59=last\r\n");
    tick();
    EXPECT_EQ(view.panel, clYellow);
    tick(12); // past midnight, more than a second after the scheduled time
    EXPECT_EQ(view.panel, clGreen);
}

} // namespace
} // namespace kronalo::test
