// SPDX-License-Identifier: GPL-3.0-or-later
// The data file kept in step with the chime list: written only when this run
// changed the list and the file holds other entries, never when it was refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "core/Failure.h"
#include "core/chimes/ChimeFileSync.h"
#include "tests/support/TempFolder.h"

namespace kronalo::test {
namespace {

const std::string kHandWritten = "09:00:00=b\n08:00:00=a\n"; // unsorted, LF: the program would write neither
// The length is given because a plain literal would end at its first zero byte, after 5 of the 16
// bytes.
const std::string kWaveHead("RIFF\x24\x00\x00\x00WAVEfmt ", 16);

// One sync object serves the load, the step between and the save: save is handed only the path and
// the current list, so what load found has to come from the object.
struct SyncRun {
    ChimeFileSync sync;
    ChimeList list;
    std::string path;
    std::string failure; // the last failure thrown

    // A step that succeeds leaves an earlier message standing, so a failure from load or create
    // still shows after the final save. Anything but a Failure passes through and fails the test.
    void attempt(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const Failure& f) {
            failure = f.what();
        }
    }
};

struct SyncCase {
    // Becomes part of the test's name, so it must be unique and free of spaces and punctuation.
    const char* name;
    std::optional<std::string> before; // the file at start; nullopt: none
    // Runs unguarded between load and save; a step meant to throw has to go through attempt
    // itself.
    std::function<void(SyncRun&)> during;
    std::optional<std::string> after; // nullopt: no file
    const char* failure;              // "@" for the path
};

// GoogleTest finds this by its name and argument; without it a failing case would be printed as
// raw bytes.
void PrintTo(const SyncCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChimeFileSyncTest : public ::testing::TestWithParam<SyncCase> {
protected:
    TempFolder folder;
};

TEST_P(ChimeFileSyncTest, WritesOnlyWhatChangedAndOnlyIntoAChimeList)
{
    const SyncCase& c = GetParam();
    SyncRun run;
    run.path = folder.file("kronalo.dat");
    if (c.before)
        folder.write("kronalo.dat", *c.before);
    // With no file yet this must not throw: both cases that start without one expect an empty
    // failure.
    run.attempt([&run] { run.sync.load(run.path, run.list); });
    c.during(run);
    run.attempt([&run] { run.sync.save(run.path, run.list); });

    if (c.after)
        EXPECT_EQ(readBytes(run.path), *c.after);
    else
        EXPECT_FALSE(std::filesystem::exists(run.path));
    std::string failure = c.failure;
    if (const auto at = failure.find('@'); at != std::string::npos)
        failure.replace(at, 1, run.path);
    EXPECT_EQ(run.failure, failure);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ChimeFileSyncTest,
    ::testing::Values(
        SyncCase{"UntouchedListLeavesTheFileByteForByte", kHandWritten, [](SyncRun&) {}, kHandWritten, ""},
        SyncCase{"AnEditByAnotherProgramSurvivesARunThatDidNotTouchTheList", kHandWritten,
                 [](SyncRun& run) { std::ofstream(run.path, std::ios::binary) << kHandWritten << "10:00:00=typed\n"; },
                 kHandWritten + "10:00:00=typed\n", ""},
        SyncCase{"AnotherOrderIsNoChange", kHandWritten,
                 [](SyncRun& run) {
                     run.list = {"08:00:00=a", "09:00:00=b"};
                 },
                 kHandWritten, ""},
        SyncCase{"AChangedListIsWrittenWithCrLf", kHandWritten, [](SyncRun& run) { run.list.push_back("10:00:00=c"); },
                 "09:00:00=b\r\n08:00:00=a\r\n10:00:00=c\r\n", ""},
        SyncCase{"AnEditTheFileAlreadyHoldsWritesNothing", kHandWritten,
                 [](SyncRun& run) {
                     // The file now reads c, b, a and the list b, a, c: the same entries, so the
                     // line feeds and the order on disk stay.
                     std::ofstream(run.path, std::ios::binary) << "10:00:00=c\n" << kHandWritten;
                     run.list.push_back("10:00:00=c");
                 },
                 "10:00:00=c\n" + kHandWritten, ""},
        SyncCase{"ASoundIsRefusedAndNeverWritten", kWaveHead,
                 [](SyncRun& run) {
                     // The refusal is already known after load, before any save is tried.
                     EXPECT_TRUE(run.sync.refused(run.path));
                     run.list = {"08:00:00=a"};
                 },
                 kWaveHead, "ファイル @ はチャイムのデータではありません"},
        SyncCase{"ACloseWritesNoFileWhereNoneIs", std::nullopt, [](SyncRun& run) { run.list = {"08:00:00=a"}; },
                 std::nullopt, ""},
        SyncCase{"CreateMakesTheFileWhereNoneIs", std::nullopt,
                 [](SyncRun& run) {
                     run.list = {"08:00:00=a"};
                     run.sync.create(run.path, run.list);
                 },
                 "08:00:00=a\r\n", ""},
        SyncCase{"CreateReplacesNothing", kHandWritten,
                 [](SyncRun& run) {
                     run.list.push_back("10:00:00=c");
                     run.attempt([&run] { run.sync.create(run.path, run.list); });
                     // Back to the loaded entries, in another order. With 10:00:00=c still in the
                     // list, the save that follows would have a change to write and hide whether
                     // create left the file alone.
                     run.list = {"08:00:00=a", "09:00:00=b"};
                 },
                 kHandWritten, "ファイル @ を作成できません"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kronalo::test
