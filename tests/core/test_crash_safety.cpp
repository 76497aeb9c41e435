// SPDX-License-Identifier: GPL-3.0-or-later
// A save killed at any moment leaves the old file or the new one, whole, and
// the next start reads one of the two; a full disk leaves the old file and the
// data file's save says so.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>

#include <sched.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Failure.h"
#include "core/chimes/ChimeList.h"
#include "core/timing/MainEngine.h"
#include "tests/support/FakeMainView.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempFolder.h"

namespace kronalo::test {
namespace {

const std::string kOldList = "08:00:00=old\r\n";
const ChimeList kNewList{"07:00:00=new", "09:00:00=new two"};
constexpr int kNotPermitted = 77;

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A program folder whose settings file names the data file beside it.
class ProgramFolder {
public:
    ProgramFolder()
    {
        m_oldSettings = "[WinPos]\r\nTop=10\r\nLeft=20\r\n; kept as it is\r\n[Data]\r\nFile=" + dat() + "\r\n";
        restore();
    }

    std::string exe() const { return m_folder.file("kronalo"); }
    std::string ini() const { return m_folder.file("kronalo.ini"); }
    std::string dat() const { return m_folder.file("kronalo.dat"); }
    const std::string& oldSettings() const { return m_oldSettings; }
    const std::string& path() const { return m_folder.path(); }

    // Puts both files back as they were and removes anything else.
    void restore() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(path()))
            std::filesystem::remove(entry.path());
        m_folder.write("kronalo.ini", m_oldSettings);
        m_folder.write("kronalo.dat", kOldList);
    }

    // Names in the folder other than the two files.
    std::set<std::string> strays() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path())) {
            const std::string name = entry.path().filename().string();
            if (name != "kronalo.ini" && name != "kronalo.dat")
                names.insert(name);
        }
        return names;
    }

private:
    TempFolder m_folder;
    std::string m_oldSettings;
};

// A temporary of the save: hidden, named after the file, six random characters.
bool isSaveTemporary(const std::string& name, const std::string& file)
{
    const std::string prefix = "." + file + ".";
    return name.size() == prefix.size() + 6 && name.starts_with(prefix);
}

// What a start in that folder reads: the chime sound and the chime list.
std::string startAndRead(const ProgramFolder& folder)
{
    FakePlatform platform;
    platform.exePath = folder.exe();
    FakeMainView view;
    MainEngine engine(platform, view);
    engine.FormCreate();
    std::string seen = engine.state().ChimeWave + "|";
    for (const std::string& entry : engine.state().ChimeList)
        seen += entry + ";";
    return seen;
}

// Started on the old files, then changed the way a run changes things.
void startAndChange(MainEngine& engine, FakeMainView& view)
{
    engine.FormCreate();
    engine.state().ChimeList = kNewList;
    engine.state().ChimeWave = "/sounds/new.wav";
    view.moveWindow({33, 44});
}

enum class Outcome { Finished, Killed, NotPermitted };

// Runs the save in a traced child and kills it as it enters its k-th system
// call after the start, unless the save finishes first.
Outcome saveKilledAtSystemCall(const ProgramFolder& folder, void (*save)(MainEngine&), int k)
{
    const pid_t child = ::fork();
    if (child == 0) {
        FakePlatform platform;
        platform.exePath = folder.exe();
        FakeMainView view;
        MainEngine engine(platform, view);
        startAndChange(engine, view);
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(kNotPermitted);
        ::raise(SIGSTOP);
        save(engine);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status))
        return Outcome::NotPermitted;
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int entries = 0;
    int signal = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, signal);
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Outcome::Finished : Outcome::Killed;
        signal = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status); // not ours: pass it on
            continue;
        }
        __ptrace_syscall_info info{};
        ::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info);
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY && ++entries == k) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return Outcome::Killed;
        }
    }
}

struct SaveCase {
    const char* name;
    const char* file;
    void (*save)(MainEngine&);
};

// Failure messages name the row rather than print its bytes.
void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

class KilledSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(KilledSave, LeavesTheOldOrTheNewFileAtEveryStep)
{
    const SaveCase& c = GetParam();
    ProgramFolder folder;
    const std::string target = folder.path() + "/" + c.file;
    const std::string oldBytes = readBytes(target);
    const std::string oldSeen = startAndRead(folder);

    const Outcome whole = saveKilledAtSystemCall(folder, c.save, 1 << 30);
    if (whole == Outcome::NotPermitted)
        GTEST_SKIP() << "this system does not allow tracing a child";
    ASSERT_EQ(whole, Outcome::Finished);
    bool finished = false;
    const std::string newBytes = readBytes(target);
    const std::string newSeen = startAndRead(folder);
    ASSERT_NE(newBytes, oldBytes);
    EXPECT_TRUE(folder.strays().empty());

    int oldCount = 0;
    int newCount = 0;
    for (int k = 1; !finished && k < 100000; ++k) {
        folder.restore();
        finished = saveKilledAtSystemCall(folder, c.save, k) == Outcome::Finished;
        const std::string bytes = readBytes(target);
        ASSERT_TRUE(bytes == oldBytes || bytes == newBytes) << "killed at system call " << k;
        const bool isNew = bytes == newBytes;
        // Once the new file is in place no later kill brings back the old one.
        ASSERT_FALSE(newCount > 0 && !isNew) << "killed at system call " << k;
        (isNew ? newCount : oldCount) += 1;
        // A killed save may leave its hidden temporary behind; a start never reads it.
        for (const std::string& name : folder.strays())
            EXPECT_TRUE(isSaveTemporary(name, c.file)) << name << ", killed at system call " << k;
        EXPECT_EQ(startAndRead(folder), isNew ? newSeen : oldSeen) << "killed at system call " << k;
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(oldCount, 0);
    EXPECT_GT(newCount, 0); // the old file stays until the rename, after which only the new one is seen
}

INSTANTIATE_TEST_SUITE_P(
    Files, KilledSave,
    ::testing::Values(SaveCase{"SettingsFile", "kronalo.ini", [](MainEngine& e) { e.SaveSettings(); }},
                      SaveCase{"DataFile", "kronalo.dat", [](MainEngine& e) { e.SaveChimeList(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The same at the replacement's own steps, without tracing.
struct KillStep {
    const char* name;
    const char* before;   // killed before this step, or
    bool afterFirstWrite; // killed once the first bytes are written
};

void PrintTo(const KillStep& step, std::ostream* os)
{
    *os << step.name;
}

class KilledDataFileStep : public ::testing::TestWithParam<KillStep> {};

TEST_P(KilledDataFileStep, LeavesTheOldFile)
{
    const KillStep step = GetParam();
    ProgramFolder folder;
    const pid_t child = ::fork();
    if (child == 0) {
        io::ReplaceHooks hooks;
        hooks.before = [step](const char* name) {
            if (step.before && std::strcmp(name, step.before) == 0)
                ::raise(SIGKILL);
            return true;
        };
        hooks.shortWrite = [step](std::size_t requested) {
            if (step.afterFirstWrite)
                ::raise(SIGKILL);
            return requested;
        };
        saveChimeFile(folder.dat(), kNewList, &hooks);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(readBytes(folder.dat()), kOldList);
    for (const std::string& name : folder.strays())
        EXPECT_TRUE(isSaveTemporary(name, "kronalo.dat")) << name;
    ChimeList loaded;
    loadChimeFile(folder.dat(), loaded);
    EXPECT_EQ(loaded, ChimeList{"08:00:00=old"});
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledDataFileStep,
                         ::testing::Values(KillStep{"BeforeWrite", "write", false},
                                           KillStep{"AfterWrite", nullptr, true},
                                           KillStep{"BeforeFsync", "fsync", false},
                                           KillStep{"BeforeRename", "rename", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A write that cannot be completed, as a full disk makes it.
struct WriteFault {
    const char* name;
    std::function<std::size_t(std::size_t)> shortWrite;
    const char* refusedStep;
};

void PrintTo(const WriteFault& fault, std::ostream* os)
{
    *os << fault.name;
}

class DataFileWriteFault : public ::testing::TestWithParam<WriteFault> {};

TEST_P(DataFileWriteFault, KeepsTheOldFileAndReportsTheStreamError)
{
    const WriteFault& fault = GetParam();
    ProgramFolder folder;
    io::ReplaceHooks hooks;
    hooks.shortWrite = fault.shortWrite;
    hooks.before = [&fault](const char* step) {
        return !fault.refusedStep || std::strcmp(step, fault.refusedStep) != 0;
    };
    try {
        saveChimeFile(folder.dat(), kNewList, &hooks);
        ADD_FAILURE() << "no failure reported";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "ストリームへの書き込みエラー");
    }
    EXPECT_EQ(readBytes(folder.dat()), kOldList);
    EXPECT_TRUE(folder.strays().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DataFileWriteFault,
    ::testing::Values(WriteFault{"NothingWritten", [](std::size_t) { return std::size_t{0}; }, nullptr},
                      WriteFault{"HalfWritten", [](std::size_t n) { return n / 2; }, nullptr},
                      WriteFault{"LastByteMissing", [](std::size_t n) { return n - 1; }, nullptr},
                      WriteFault{"FlushFails", nullptr, "fsync"}, WriteFault{"RenameFails", nullptr, "rename"}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs fn in a child process and hands back the text it returns; kNotPermitted
// as its exit status means the system refused what the child needed.
std::string inChild(const std::function<std::string()>& fn, bool& permitted)
{
    const ChildResult result = runInChild(fn);
    permitted = !(WIFEXITED(result.status) && WEXITSTATUS(result.status) == kNotPermitted);
    return result.text;
}

// A real full disk: a 16 KiB file system of the test's own, in a mount
// namespace of its own so that nothing outside sees it.
TEST(FullDisk, AnUnchangedListClosesSilentlyAndAChangedOneKeepsTheOldFileAndReportsTheStreamError)
{
    TempFolder scratch;
    const std::string mountPoint = scratch.file("small");
    std::filesystem::create_directory(mountPoint);
    bool permitted = true;
    const std::string result = inChild(
        [&]() -> std::string {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0)
                ::_exit(kNotPermitted);
            const std::string ini = mountPoint + "/kronalo.ini";
            const std::string dat = mountPoint + "/kronalo.dat";
            const std::string oldSettings = "[Data]\r\nFile=" + dat + "\r\n";
            writeFile(ini, oldSettings);
            writeFile(dat, kOldList);
            // Fill what is left of the disk.
            {
                std::ofstream filler(mountPoint + "/filler", std::ios::binary);
                const std::string block(1024, 'x');
                while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {}
            }
            FakePlatform platform;
            platform.exePath = mountPoint + "/kronalo";
            FakeMainView view;
            MainEngine engine(platform, view);
            engine.FormCreate();
            std::string problems;
            // Nothing changed in the list: the close goes through without a word.
            try {
                if (!engine.FormCloseQuery())
                    problems += "an unchanged list kept the window open; ";
            } catch (const Failure& failure) {
                problems += std::string("an unchanged list failed: ") + failure.what() + "; ";
            }
            engine.state().ChimeList = kNewList;
            engine.state().ChimeWave = std::string(2000, 'w');

            engine.SaveSettings(); // given up silently
            if (readBytes(ini) != oldSettings)
                problems += "settings file changed; ";
            try {
                engine.SaveChimeList();
                problems += "no failure from the data file; ";
            } catch (const Failure& failure) {
                if (std::string(failure.what()) != "ストリームへの書き込みエラー")
                    problems += std::string("wrong failure: ") + failure.what() + "; ";
            }
            if (readBytes(dat) != kOldList)
                problems += "data file changed; ";
            for (const auto& entry : std::filesystem::directory_iterator(mountPoint)) {
                const std::string name = entry.path().filename().string();
                if (name != "kronalo.ini" && name != "kronalo.dat" && name != "filler")
                    problems += "left behind: " + name + "; ";
            }
            return problems;
        },
        permitted);
    if (!permitted)
        GTEST_SKIP() << "no permission for a mount namespace with a small file system";
    EXPECT_EQ(result, "");
}

// What a killed save leaves behind is removed at the next start once it is a
// minute old; nothing else in the folders is touched.
TEST(StaleTemporaries, TheStartRemovesOnlyItsOwnOldOnes)
{
    ProgramFolder folder;
    std::filesystem::create_directory(folder.path() + "/data");
    const std::string dataFolder = folder.path() + "/data";
    writeFile(folder.ini(), "[Data]\r\nFile=" + dataFolder + "/list.dat\r\n");
    writeFile(dataFolder + "/list.dat", kOldList);

    const std::set<std::string> removed{folder.path() + "/.kronalo.ini.Ab3xYz", dataFolder + "/.list.dat.Q1w2E3"};
    const std::set<std::string> kept{
        folder.path() + "/.kronalo.ini.fresh1", // a save of another instance may be going on
        folder.path() + "/.kronalo.dat.Zz9Zz9", // not the data file the settings name
        dataFolder + "/.list.dat.abcde",        // five characters
        dataFolder + "/.list.dat.abcdefg",      // seven
        dataFolder + "/.list.dat.ab-def",       // not mkstemp's characters
        dataFolder + "/list.dat.abcdef",        // not hidden
        dataFolder + "/.other.dat.abcdef",      // another file's
        dataFolder + "/notes.txt",
    };
    for (const auto& path : removed)
        writeFile(path, "x");
    for (const auto& path : kept)
        writeFile(path, "x");
    std::filesystem::create_directory(dataFolder + "/.list.dat.Folder");
    ASSERT_EQ(::symlink("list.dat", (dataFolder + "/.list.dat.LinkAb").c_str()), 0);

    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
        if (entry.path().filename() != ".kronalo.ini.fresh1" && !entry.is_symlink())
            std::filesystem::last_write_time(entry.path(), old);
    }
    std::filesystem::last_write_time(folder.path() + "/.kronalo.ini.fresh1",
                                     std::filesystem::file_time_type::clock::now() - std::chrono::seconds(30));

    startAndRead(folder);
    for (const auto& path : removed)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const auto& path : kept)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder + "/.list.dat.Folder"));
    EXPECT_TRUE(std::filesystem::is_symlink(dataFolder + "/.list.dat.LinkAb"));
    EXPECT_EQ(readBytes(dataFolder + "/list.dat"), kOldList);
    EXPECT_EQ(readBytes(folder.ini()), "[Data]\r\nFile=" + dataFolder + "/list.dat\r\n");
}

} // namespace
} // namespace kronalo::test
