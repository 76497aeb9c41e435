// SPDX-License-Identifier: GPL-3.0-or-later
// The chime list: entries, sort order, the data file's text, and reading and
// rewriting the file without ever losing the old one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

#include "core/Failure.h"
#include "core/chimes/ChimeList.h"
#include "tests/support/TempFolder.h"

namespace kronalo::test {
namespace {

// ASCII case folding; the real comparison collates by the user's locale.
int compareNoCase(std::string_view a, std::string_view b)
{
    // The fold adds 32 to the bytes A to Z and leaves the rest alone, so 'B' (66) becomes 98 and
    // equals 'b'. Taking unsigned char keeps the bytes of UTF-8 text beyond ASCII positive; as
    // plain char they could turn negative and sort before ASCII.
    auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; };
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int ca = lower(static_cast<unsigned char>(a[i]));
        const int cb = lower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // Where one text is the beginning of the other, the shorter comes first: the empty entry sorts
    // ahead of the rest, and "08:00:00" ahead of "08:00:00=first".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

TEST(ChimeEntry, SplitsAtTheFirstEqualsSign)
{
    EXPECT_EQ(timeTextOf("08:00:00=a=b"), "08:00:00");
    EXPECT_EQ(messageOf("08:00:00=a=b"), "a=b");
    EXPECT_EQ(messageOf("08:00:00="), "");
    EXPECT_TRUE(hasSeparator("="));
    // Without a separator both halves are empty, the same answer as for "=". hasSeparator is what
    // tells the two apart.
    EXPECT_EQ(timeTextOf("no separator"), "");
    EXPECT_EQ(messageOf("no separator"), "");
    EXPECT_FALSE(hasSeparator(""));
    EXPECT_EQ(TimeTextAt({"x", "09:00:00=朝"}, 1), "09:00:00");
}

TEST(ChimeEntry, TheEditorsPartsJoinBackToTheEntry)
{
    struct {
        const char* entry;
        const char* timeText;
        const char* message;
    } cases[] = {
        {"08:00:00=a=b", "08:00:00", "a=b"},
        {"08:00:00=", "08:00:00", ""},
        {"=x", "", "x"},
        {"no separator", "", "no separator"}, // edited as a message; OK then adds the "="
    };
    for (const auto& c : cases) {
        const EntryParts parts = splitEntry(c.entry);
        EXPECT_EQ(parts.timeText, c.timeText) << c.entry;
        EXPECT_EQ(parts.message, c.message) << c.entry;
        // Splitting and joining is lossless just for entries that have a separator. joinEntry puts
        // one in without asking, so "no separator" comes back one character longer, as the check
        // after the loop shows.
        if (hasSeparator(c.entry)) {
            EXPECT_EQ(joinEntry(parts.timeText, parts.message), c.entry);
        }
    }
    EXPECT_EQ(joinEntry("", "no separator"), "=no separator");
}

TEST(ChimeEntry, MessageForTakesTheFirstEntryWithASeparator)
{
    // The first entry is the very text looked for, but it has no separator and is passed over. Of
    // the two that follow for the same time the earlier one wins, so the order of the list matters
    // to the result.
    const ChimeList list = {"08:00:00", "08:00:00=first", "08:00:00=second", "09:00:00=x"};
    EXPECT_EQ(MessageFor(list, "08:00:00", compareNoCase), "first");
    EXPECT_EQ(MessageFor({"8:00 am=casefree"}, "8:00 AM", compareNoCase), "casefree");
    EXPECT_EQ(MessageFor(list, "10:00:00", compareNoCase), "");
}

TEST(SortChimeList, OrdersByWholeTextIgnoringCase)
{
    // Times are compared as text, not as clock values: "8:00:00=late" goes behind "23:00:00=night"
    // because '8' is greater than '2'. Apple and Banana need the case folding, as by plain bytes
    // 'B' (66) would come before 'a' (97).
    ChimeList list = {"08:00:00=Banana", "8:00:00=late", "", "23:00:00=night", "08:00:00=apple", "07:30:00=B"};
    SortChimeList(list, compareNoCase);
    EXPECT_EQ(list,
              (ChimeList{"", "07:30:00=B", "08:00:00=apple", "08:00:00=Banana", "23:00:00=night", "8:00:00=late"}));
}

TEST(SortChimeList, KeepsTheOrderOfEntriesThatCompareEqual)
{
    ChimeList list = {"09:00:00=Tea", "09:00:00=tea", "08:00:00=x", "09:00:00=TEA"};
    SortChimeList(list, compareNoCase);
    EXPECT_EQ(list, (ChimeList{"08:00:00=x", "09:00:00=Tea", "09:00:00=tea", "09:00:00=TEA"}));
}

// Whatever runs a list is made of (a file the program wrote, lines added by hand
// at its end, any order), the merge of its runs gives what a stable sort gives.
TEST(SortChimeList, AnyRunsMergeToTheStableOrder)
{
    std::mt19937 random(11);
    const char* messages[] = {"a", "A", "b", "B", "c"};
    // Four hours and five messages make 20 texts, or 12 once case is ignored. Among 300 entries
    // many therefore compare equal, and a sort that is not stable would show.
    auto entry = [&] { return "0" + std::to_string(random() % 4) + ":00:00=" + messages[random() % 5]; };
    for (int shape = 0; shape < 4; ++shape) {
        ChimeList list;
        for (int i = 0; i < 300; ++i)
            list.push_back(entry());
        auto stableLess = [](const std::string& a, const std::string& b) { return compareNoCase(a, b) < 0; };
        if (shape == 1) // as the program writes it
            std::stable_sort(list.begin(), list.end(), stableLess);
        if (shape == 2) { // with lines added at its end
            std::stable_sort(list.begin(), list.end(), stableLess);
            for (int i = 0; i < 7; ++i)
                list.push_back(entry());
        }
        // Entries that compare equal keep their drawn order even in this descending list. Turning
        // the whole list round would sort it but also swap them, so a sort that reverses
        // descending runs has to leave equal neighbours out of such a run.
        if (shape == 3) // backwards
            std::stable_sort(list.begin(), list.end(),
                             [](const std::string& a, const std::string& b) { return compareNoCase(a, b) > 0; });
        ChimeList expected = list;
        std::stable_sort(expected.begin(), expected.end(), stableLess);
        SortChimeList(list, compareNoCase);
        EXPECT_EQ(list, expected) << "shape " << shape;
    }
}

TEST(MessageIndex, FindsWhatMessageForFindsWithoutWalkingTheList)
{
    const ChimeList list = {
        "",          "08:00:00", "08:00:00=first", "8:00 am=lower", "08:00:00=second", "8:00 AM=upper", "=empty time",
        "09:00:00=x"};
    MessageIndex index;
    index.rebuild(list);
    for (const std::string& entry : list) {
        if (!hasSeparator(entry))
            continue;
        const std::string timeText = timeTextOf(entry);
        EXPECT_EQ(index.find(list, timeText), MessageFor(list, timeText, compareNoCase)) << timeText;
    }
    EXPECT_EQ(index.find(list, "8:00 Am"), "lower");
    // Another list than the one it was built for is never answered from the index.
    EXPECT_EQ(index.find({"08:00:00=other"}, "08:00:00"), std::nullopt);
    // These are eight entries, as many as the index was built from, so comparing the counts would
    // not give the other list away. The answer is nullopt and not an empty message, which could be
    // mistaken for a real one.
    EXPECT_EQ(index.find({"a", "b", "c", "d", "e", "f", "g", "h"}, "08:00:00"), std::nullopt);
}

TEST(SortChimeList, OneEntryAtATimeGivesTheSortedOrder)
{
    // The settings dialog adds entries one by one; it must end where a sort puts them.
    const ChimeList entries = {"09:00:00=Tea", "09:00:00=tea", "08:00:00=x", "", "09:00:00=TEA", "07:00:00=a"};
    ChimeList built;
    // Each position is worked out against the list built so far: Tea goes to 0, tea behind it to
    // 1, x and the empty entry to 0, TEA to 4 and a to 1. An equal entry is placed behind those
    // already there, which keeps this in step with the stable sort.
    for (const std::string& e : entries)
        built.insert(built.begin() + static_cast<std::ptrdiff_t>(sortedPosition(built, e, compareNoCase)), e);
    ChimeList sorted = entries;
    SortChimeList(sorted, compareNoCase);
    EXPECT_EQ(built, sorted);
    EXPECT_EQ(sortedPosition({}, "x", compareNoCase), 0u);
    EXPECT_EQ(sortedPosition({"a", "b=1", "c"}, "B=1", compareNoCase), 2u);
}

struct SplitCase {
    const char* name;
    std::string bytes;
    ChimeList expected;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class SplitDataFileTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitDataFileTest, GivesOneEntryPerLine)
{
    EXPECT_EQ(splitDataFile(GetParam().bytes), GetParam().expected);
}

// CR LF counts as one line end but LF CR as two, so "a\n\rb" has an empty entry in the middle.
// Rows with a NUL pass their length along, 9 bytes for "a\r\nb\0c\r\nd", since the literal alone
// would stop at the NUL. The mark's bytes are a literal of their own because a hex escape runs on
// over hex digits that follow: "\xBFa" would be read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitDataFileTest,
    ::testing::Values(SplitCase{"LastLineWithoutEnd", "08:00:00=A\r\n07:30:00=B", {"08:00:00=A", "07:30:00=B"}},
                      SplitCase{"FinalEndAddsNoEntry", "a\r\nb\r\n", {"a", "b"}},
                      SplitCase{"LoneLf", "a\nb\n", {"a", "b"}}, SplitCase{"LoneCr", "a\rb\r", {"a", "b"}},
                      SplitCase{"LfThenCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
                      SplitCase{"BlankLineIsAnEmptyEntry", "a\r\n\r\nb", {"a", "", "b"}},
                      SplitCase{"OnlyALineEnd", "\r\n", {""}}, SplitCase{"EmptyFile", "", {}},
                      SplitCase{"NulEndsTheText", std::string("a\r\nb\0c\r\nd", 9), {"a", "b"}},
                      SplitCase{"NulFirst", std::string("\0a", 2), {}},
                      SplitCase{"ByteOrderMarkIsNoPartOfTheFirstEntry",
                                "\xEF\xBB\xBF"
                                "09:30:00=x\r\n",
                                {"09:30:00=x"}},
                      SplitCase{"OnlyAByteOrderMark", "\xEF\xBB\xBF", {}},
                      SplitCase{"OnlyTheFirstMarkIsLeftOut",
                                "\xEF\xBB\xBF\xEF\xBB\xBF"
                                "a",
                                {"\xEF\xBB\xBF"
                                 "a"}},
                      SplitCase{"AMarkFurtherOnIsText",
                                "a\r\n\xEF\xBB\xBF"
                                "b",
                                {"a", "\xEF\xBB\xBF"
                                      "b"}},
                      SplitCase{"HalfAMarkIsText",
                                "\xEF\xBB"
                                "a",
                                {"\xEF\xBB"
                                 "a"}},
                      SplitCase{"NothingTrimmed", " 08:00:00 = x \t\r\n", {" 08:00:00 = x \t"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(joinDataFile, EndsEveryEntryWithCrLf)
{
    EXPECT_EQ(joinDataFile({"07:30:00=B", "", "08:00:00=A"}), "07:30:00=B\r\n\r\n08:00:00=A\r\n");
    EXPECT_EQ(joinDataFile({}), "");
    EXPECT_EQ(joinDataFile({"a"}, true), "\xEF\xBB\xBF"
                                         "a\r\n");
}

class ChimeFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    // Members are initialised in the order they are declared, so folder has to stay above path.
    // This is just a name: no file exists there until a test writes one.
    std::string path = folder.file("kronalo.dat");
    const std::string oldBytes = "08:00:00=old\r\n";

    // Saves the list with a fault injected and returns the failure's text.
    std::string saveWith(const io::ReplaceHooks& hooks)
    {
        try {
            saveChimeFile(path, {"09:00:00=new"}, &hooks);
        } catch (const Failure& failure) {
            return failure.what();
        }
        return "saved";
    }
};

TEST_F(ChimeFileTest, LoadSortSaveRoundTrip)
{
    folder.write("kronalo.dat", "08:00:00=A\r\n07:30:00=B");
    ChimeList list = {"stale"};
    loadChimeFile(path, list);
    ASSERT_EQ(list, (ChimeList{"08:00:00=A", "07:30:00=B"}));
    SortChimeList(list, compareNoCase);
    saveChimeFile(path, list);
    EXPECT_EQ(readBytes(path), "07:30:00=B\r\n08:00:00=A\r\n");
}

TEST_F(ChimeFileTest, LfAndCrFilesAreWrittenBackWithCrLf)
{
    for (const std::string bytes : {"a\nb\n", "a\rb"}) {
        folder.write("kronalo.dat", bytes);
        ChimeList list;
        loadChimeFile(path, list);
        saveChimeFile(path, list);
        EXPECT_EQ(readBytes(path), "a\r\nb\r\n");
    }
}

// A file's byte-order mark is the file's, not an entry's: the entries read
// without it, and the file written back from a changed list starts with it
// again exactly when it did.
struct MarkCase {
    const char* name;
    std::string before;
    ChimeList entries;
    ChimeList saved;
    std::string after;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const MarkCase& c, std::ostream* os)
{
    *os << c.name;
}

// ChimeFileTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ByteOrderMarkTest : public ChimeFileTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(ByteOrderMarkTest, StaysWithTheFile)
{
    const MarkCase& c = GetParam();
    folder.write("kronalo.dat", c.before);
    ChimeList list;
    loadChimeFile(path, list);
    EXPECT_EQ(list, c.entries);
    // The call says nothing of the mark and the entries do not carry it, so the save has to find
    // out by itself whether the file had one.
    saveChimeFile(path, c.saved);
    EXPECT_EQ(readBytes(path), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, ByteOrderMarkTest,
                         ::testing::Values(MarkCase{"Kept",
                                                    "\xEF\xBB\xBF"
                                                    "09:30:00=a\r\n",
                                                    {"09:30:00=a"},
                                                    {"09:00:00=b", "09:30:00=a"},
                                                    "\xEF\xBB\xBF"
                                                    "09:00:00=b\r\n09:30:00=a\r\n"},
                                           MarkCase{"KeptWithLfLines",
                                                    "\xEF\xBB\xBF"
                                                    "a\nb",
                                                    {"a", "b"},
                                                    {"b"},
                                                    "\xEF\xBB\xBF"
                                                    "b\r\n"},
                                           MarkCase{"KeptByAnEmptiedList",
                                                    "\xEF\xBB\xBF"
                                                    "a\r\n",
                                                    {"a"},
                                                    {},
                                                    "\xEF\xBB\xBF"},
                                           MarkCase{"NoneAdded", "a\r\n", {"a"}, {"a", "b"}, "a\r\nb\r\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChimeFileTest, EmptyFileGivesAnEmptyListAndAnEmptyListAnEmptyFile)
{
    folder.write("kronalo.dat", "");
    ChimeList list = {"kept"};
    loadChimeFile(path, list);
    EXPECT_TRUE(list.empty());
    folder.write("kronalo.dat", oldBytes);
    saveChimeFile(path, {});
    // Saving an empty list empties the file but must not delete it: a later load of a missing file
    // would keep the caller's entries instead of clearing them.
    EXPECT_TRUE(io::isExistingFile(path));
    EXPECT_EQ(readBytes(path), "");
}

TEST_F(ChimeFileTest, NoFileOrAFolderIsNeitherReadNorCreated)
{
    std::filesystem::create_directory(folder.file("folder.dat"));
    // The three paths are an empty name, a name with no file behind it and a folder. A load leaves
    // the list alone and a save writes nothing, both without a Failure, which would end the test
    // here.
    for (const std::string& absent : {std::string(), path, folder.file("folder.dat")}) {
        ChimeList list = {"kept"};
        loadChimeFile(absent, list);
        EXPECT_EQ(list, ChimeList{"kept"}) << absent;
        saveChimeFile(absent, list);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("folder.dat")));
}

TEST_F(ChimeFileTest, UnreadableFileCannotBeOpened)
{
    folder.write("kronalo.dat", oldBytes);
    ::chmod(folder.path().c_str(), 0755);
    ::chmod(path.c_str(), 0200);
    // Root is not held back by permission bits, so the load has to run without privileges for the
    // mode 0200, which grants no reading, to count. The text after the bar shows that the failed
    // load left the list as it was.
    const std::string result = runUnprivileged([this] {
        ChimeList list = {"kept"};
        try {
            loadChimeFile(path, list);
        } catch (const Failure& failure) {
            return std::string(failure.what()) + "|" + list.front();
        }
        return std::string("loaded");
    });
    EXPECT_EQ(result, "ファイル " + path + " は開けません|kept");
}

// A file the list cannot carry byte for byte, or one too large to read while the
// window waits, is refused by name; nothing is read into the list.
TEST_F(ChimeFileTest, NoChimeListAndTooLargeFilesAreRefusedByName)
{
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string failure;
    };
    // The NUL rows pass their length along, 8 and 16 bytes. Splitting the first text would stop at
    // the NUL and give a and b, and a save would then drop the rest of the file, so a load has to
    // refuse it.
    const Case cases[] = {
        {"NUL after the first line", [this] { folder.write("kronalo.dat", std::string("a\r\nb\0c\r\n", 8)); },
         "ファイル " + path + " はチャイムのデータではありません"},
        {"sound", [this] { folder.write("kronalo.dat", std::string("RIFF\x24\0\0\0WAVEfmt ", 16)); },
         "ファイル " + path + " はチャイムのデータではありません"},
        {"one line too many", [this] { folder.write("kronalo.dat", std::string(kMaxDataFileEntries + 1, '\n')); },
         "ファイル " + path + " は大きすぎます"},
        {"too many bytes, never read",
         [this] {
             folder.write("kronalo.dat", "");
             std::filesystem::resize_file(path, kMaxDataFileBytes + 1); // sparse: costs no disk
         },
         "ファイル " + path + " は大きすぎます"},
    };
    for (const Case& c : cases) {
        c.make();
        ChimeList list = {"kept"};
        try {
            loadChimeFile(path, list);
            ADD_FAILURE() << c.name << ": taken as a chime list";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), c.failure) << c.name;
        }
        EXPECT_EQ(list, ChimeList{"kept"}) << c.name;
    }
    // The largest list taken.
    folder.write("kronalo.dat", std::string(kMaxDataFileEntries, '\n'));
    // Each line feed ends one empty entry, so this file holds exactly the limit and is taken,
    // while one line feed more was refused above.
    EXPECT_EQ(readChimeFile(path).size(), kMaxDataFileEntries);
}

TEST(sameEntries, IgnoresTheOrderButNotTheCountOrBytes)
{
    EXPECT_TRUE(sameEntries({"b", "a", "a"}, {"a", "b", "a"}));
    // Both sides have three entries and the same distinct texts, but a occurs twice on one and b
    // twice on the other, so the check has to count and not just look each entry up.
    EXPECT_FALSE(sameEntries({"a", "a", "b"}, {"a", "b", "b"}));
    EXPECT_FALSE(sameEntries({"a"}, {"A"}));
    EXPECT_FALSE(sameEntries({"a"}, {"a", ""}));
    EXPECT_EQ(entriesDigest({"b", "a", "a"}), entriesDigest({"a", "b", "a"}));
    EXPECT_NE(entriesDigest({"a", "a", "b"}), entriesDigest({"a", "b", "b"}));
    EXPECT_NE(entriesDigest({}), entriesDigest({""}));
}

// Renaming needs write permission on the folder, not on the file, so in a 0777 folder a
// replacement would succeed over a file of mode 0444. The save therefore has to respect the file's
// own mode.
TEST_F(ChimeFileTest, ReadOnlyFileCannotBeCreatedAndStaysWhole)
{
    folder.write("kronalo.dat", oldBytes);
    ::chmod(folder.path().c_str(), 0777); // the folder allows a temporary: only the file refuses
    ::chmod(path.c_str(), 0444);
    // The lambda does not catch the Failure; its text is what runUnprivileged hands back as the
    // result compared below.
    const std::string result = runUnprivileged([this] {
        saveChimeFile(path, {"09:00:00=new"});
        return std::string("saved");
    });
    EXPECT_EQ(result, "ファイル " + path + " を作成できません");
    EXPECT_EQ(readBytes(path), oldBytes);
    EXPECT_EQ(std::filesystem::directory_iterator(folder.path())->path(), path) << "no temporary left behind";
}

// With mode 0555 the folder takes no temporary and allows no rename, so the file's own permission
// decides: 0666 is rewritten, 0444 is refused. The "saved|" in the result shows that the first
// save had gone through before the second failed.
TEST_F(ChimeFileTest, WritableFileInAReadOnlyFolderIsRewrittenInPlace)
{
    folder.write("kronalo.dat", oldBytes);
    const std::string readOnly = folder.write("readonly.dat", oldBytes);
    ::chmod(folder.path().c_str(), 0555);
    ::chmod(path.c_str(), 0666);
    ::chmod(readOnly.c_str(), 0444);
    const std::string result = runUnprivileged([&] {
        saveChimeFile(path, {"09:00:00=new"});
        try {
            saveChimeFile(readOnly, {"09:00:00=new"});
        } catch (const Failure& failure) {
            return std::string("saved|") + failure.what();
        }
        return std::string("saved both");
    });
    ::chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(result, "saved|ファイル " + readOnly + " を作成できません");
    EXPECT_EQ(readBytes(path), "09:00:00=new\r\n");
    EXPECT_EQ(readBytes(readOnly), oldBytes);
}

// Without a temporary (as in a folder that takes no new file) the file is
// rewritten in place; a write that fails half-way puts the old bytes back.
struct InPlaceCase {
    const char* name;
    const char* vetoed; // a step refused besides the temporary
    std::function<std::size_t(std::size_t)> shortWrite;
    const char* result;
};

void PrintTo(const InPlaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class InPlaceTest : public ChimeFileTest, public ::testing::WithParamInterface<InPlaceCase> {};

TEST_P(InPlaceTest, RewritesTheFileItselfOrPutsTheOldBytesBack)
{
    const InPlaceCase& c = GetParam();
    // Longer than the new text, so a rewrite must also cut the file.
    const std::string longOld = "08:00:00=old and longer than the new entry\r\n";
    folder.write("kronalo.dat", longOld);
    ::chmod(path.c_str(), 0640);
    struct stat before {};
    ::stat(path.c_str(), &before);
    io::ReplaceHooks hooks;
    // Returning false refuses the step. "temporary" is refused in each row, which forces the
    // rewrite in place; a null vetoed adds no further refusal.
    hooks.before = [&c](const char* step) {
        return std::string_view(step) != "temporary" && (!c.vetoed || std::string_view(step) != c.vetoed);
    };
    hooks.shortWrite = c.shortWrite;

    EXPECT_EQ(saveWith(hooks), c.result);
    // The new text has 14 bytes and the old 44, so without the cut 30 old bytes would stay behind
    // it. After a failure the full 44 have to be back, including those already overwritten.
    EXPECT_EQ(readBytes(path), std::string(c.result) == "saved" ? "09:00:00=new\r\n" : longOld);
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a replacement";
    EXPECT_EQ(permissionsOf(path), 0640u);
    EXPECT_EQ(std::filesystem::directory_iterator(folder.path())->path(), path) << "nothing else made";
}

// FlushFails has its new bytes written when the fsync is refused, and the old text must still come
// back: a rewrite counts as done once it is flushed.
INSTANTIATE_TEST_SUITE_P(Cases, InPlaceTest,
                         ::testing::Values(InPlaceCase{"Rewritten", nullptr, {}, "saved"},
                                           InPlaceCase{"DiskFullHalfWay", nullptr, [](std::size_t n) { return n / 2; },
                                                       "ストリームへの書き込みエラー"},
                                           InPlaceCase{"DiskFullAtOnce", nullptr,
                                                       [](std::size_t) { return std::size_t{0}; },
                                                       "ストリームへの書き込みエラー"},
                                           InPlaceCase{"FlushFails", "fsync", {}, "ストリームへの書き込みエラー"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FaultCase {
    const char* name;
    io::ReplaceHooks hooks;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const FaultCase& c, std::ostream* os)
{
    *os << c.name;
}

class ChimeFileFaultTest : public ChimeFileTest, public ::testing::WithParamInterface<FaultCase> {};

// Here the temporary may be made, so the new text goes into it and the old file stays untouched
// until the rename. A failure therefore needs no restoring, just the removal of the temporary.
TEST_P(ChimeFileFaultTest, WriteErrorLeavesTheOldFileByteForByte)
{
    folder.write("kronalo.dat", oldBytes);
    EXPECT_EQ(saveWith(GetParam().hooks), "ストリームへの書き込みエラー");
    EXPECT_EQ(readBytes(path), oldBytes);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "the temporary is removed";
}

auto vetoStep(const char* vetoed)
{
    // Captures the pointer, not the text, so the argument has to outlive the hook; the string
    // literals passed below do. string_view makes the comparison one of text and not of addresses.
    return [vetoed](const char* step) { return std::string_view(step) != vetoed; };
}

// The inner braces fill before and then shortWrite; an empty one leaves its part of the save
// alone. RenameFails is the latest point: the new text is complete in the temporary, and the old
// file still stands.
INSTANTIATE_TEST_SUITE_P(Cases, ChimeFileFaultTest,
                         ::testing::Values(FaultCase{"ShortWrite",
                                                     {{}, [](std::size_t requested) { return requested / 2; }}},
                                           FaultCase{"DiskFullBeforeTheWrite", {vetoStep("write"), {}}},
                                           FaultCase{"FlushFails", {vetoStep("fsync"), {}}},
                                           FaultCase{"RenameFails", {vetoStep("rename"), {}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChimeFileTest, ReplacementKeepsPermissions)
{
    folder.write("kronalo.dat", oldBytes);
    ::chmod(path.c_str(), 0640);
    saveChimeFile(path, {"09:00:00=new"});
    EXPECT_EQ(permissionsOf(path), 0640u);
    EXPECT_EQ(readBytes(path), "09:00:00=new\r\n");
}

TEST_F(ChimeFileTest, LongFileNameStillGetsATemporary)
{
    // The name has 254 bytes, and common file systems allow 255. A temporary named after it in
    // full, with two dots and six characters added, would need 262, so the name has to be
    // shortened for it.
    const std::string longPath = folder.write(std::string(250, 'c') + ".dat", oldBytes);
    saveChimeFile(longPath, {"09:00:00=new"});
    EXPECT_EQ(readBytes(longPath), "09:00:00=new\r\n");
}

TEST_F(ChimeFileTest, SymlinkStaysALinkAndItsTargetIsRewritten)
{
    std::filesystem::create_directory(folder.file("real"));
    const std::string target = folder.write("real/chimes.dat", oldBytes);
    const std::string link = folder.file("kronalo.dat");
    // The link's text is relative, so it counts from the folder of the link and not from the
    // working directory. A rename onto the link's own path would replace the link by a plain file
    // and leave the target old.
    ASSERT_EQ(::symlink("real/chimes.dat", link.c_str()), 0);
    saveChimeFile(link, {"09:00:00=new"});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(target), "09:00:00=new\r\n");
}

TEST(replaceFileAtomically, DanglingLinkGetsItsTargetCreated)
{
    TempFolder folder;
    const std::string link = folder.file("kronalo.ini");
    // target.ini does not exist yet, so there is no file to resolve the link to; the replacement
    // has to work out the name from the link's text and create it there.
    ASSERT_EQ(::symlink("target.ini", link.c_str()), 0);
    ASSERT_EQ(io::replaceFileAtomically(link, "x"), io::ReplaceError::None);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readBytes(folder.file("target.ini")), "x");
}

TEST(replaceFileAtomically, NewFileFollowsTheUmask)
{
    TempFolder folder;
    // A mask of 027 takes write from the group and everything from others, so the usual 0666
    // becomes 0640. The mask belongs to the whole process, so it is put back before the first
    // ASSERT, which could leave the test early.
    const mode_t old = ::umask(027);
    const auto result = io::replaceFileAtomically(folder.file("new.ini"), "x");
    ::umask(old);
    ASSERT_EQ(result, io::ReplaceError::None);
    EXPECT_EQ(permissionsOf(folder.file("new.ini")), 0640u);
    EXPECT_EQ(readBytes(folder.file("new.ini")), "x");
}

} // namespace
} // namespace kronalo::test
