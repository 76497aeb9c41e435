// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and closing against real settings and data files beside the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include <sys/stat.h>

#include "core/Failure.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempFolder.h"

namespace kronalo::test {
namespace {

using Lines = std::vector<std::string>;

// The non-empty lines of a file, line ends removed.
Lines linesOf(const std::string& bytes)
{
    // Both \r and \n end a line, so CRLF yields an empty piece in between, which is dropped.
    // "a\r\n\r\nb" and "a\nb" both give {"a", "b"}; tests that care about line ends compare the
    // raw bytes instead.
    Lines lines;
    std::string line;
    for (char c : bytes) {
        if (c == '\r' || c == '\n') {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The last line may lack a line end, in which case the loop has not stored it yet.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

class SettingsTest : public EngineFixture {};

// What the settings dialog hands over on OK when only the list and the data file
// were changed: everything else as the main window has it.
DialogValues dialogValues(MainEngine& engine, const FakeMainView& view, const std::string& dataFile,
                          const ChimeList& list)
{
    // The values come from the running engine at the moment of the call, so a test that changes
    // the state first sees its change passed on by the dialog.
    const MainState& s = engine.state();
    DialogValues v;
    v.alarmDuration = 600000;
    v.chimeChecked = s.ChimeEnabled;
    v.chimeWave = s.ChimeWave;
    v.alarmWave = s.AlarmWave;
    v.dataFile = dataFile;
    v.countdownSeconds = s.CountdownSeconds;
    v.backColor = s.BackColor;
    // The font colour is taken from the elapsed text in the view, where start-up puts the stored
    // one; the other colours come from the engine's state.
    v.fontColor = view.elapsedColor;
    v.chimeColor = s.ChimeColor;
    v.alarmColor = s.AlarmColor;
    v.chimeList = list;
    return v;
}

TEST_F(SettingsTest, FirstStartSitsInTheCornerAndClosingWritesElevenKeysInOrder)
{
    engine.FormCreate();
    // 1024 - 214 = 810 and 768 - 174 = 594, the same numbers the save below must write as Left and
    // Top.
    EXPECT_EQ(view.pos.left, 1024 - 214);
    EXPECT_EQ(view.pos.top, 768 - 174);
    EXPECT_EQ(view.layoutCount, 0); // no settings file: the designed layout stays
    EXPECT_EQ(engine.state().DataFile, "");
    EXPECT_EQ(engine.state().AlarmColor, clRed);
    EXPECT_EQ(engine.state().ChimeColor, clYellow);
    EXPECT_FALSE(view.alarmVisible);
    EXPECT_TRUE(view.chimeVisible);

    // Timing runs while the window closes, so the check after it shows that an accepted close
    // stops it.
    engine.btn_StartClick();
    EXPECT_TRUE(engine.FormCloseQuery());
    EXPECT_FALSE(engine.state().Running);
    // The whole list is compared, so a missing, added or moved key fails. Alarm and Chime appear
    // in both [Wave] and [Color] and are told apart by their section alone. Colours are decimals:
    // 32768 is the green background, 65535 the yellow chime flash.
    EXPECT_EQ(linesOf(readFile(iniPath())),
              (Lines{"[WinPos]", "Top=594", "Left=810", "Mini=0", "[Wave]", "Chime=", "Alarm=", "[Data]",
                     "File=", "CountDown=0", "[Color]", "Back=32768", "Font=0", "Alarm=255", "Chime=65535"}));
    // The list was not edited, so closing has nothing to put into a data file.
    EXPECT_FALSE(io::isExistingFile(datPath())); // never created by the program
}

TEST_F(SettingsTest, AnEmptyFileAppliesTheNormalLayoutAndTheDefaultDataFile)
{
    // An empty settings file is not the same as none: the normal layout is applied once and the
    // data file gets its default path, where the first start above keeps the designed layout and
    // an empty path.
    writeFile(iniPath(), "");
    // Set to a colour other than the expected black, so the check at the end proves that start-up
    // wrote the label's colour.
    view.labelColor = clWindowText;
    engine.FormCreate();
    EXPECT_EQ(view.layoutCount, 1);
    // The applied layout moves the window a further 84 left and 80 up from the first-start corner:
    // 810 becomes 726, and 594 becomes 514.
    EXPECT_EQ(view.pos.left, 1024 - 214 - 84);
    EXPECT_EQ(view.pos.top, 768 - 174 - 80);
    EXPECT_EQ(engine.state().DataFile, datPath());
    EXPECT_EQ(view.labelColor, clBlack);
}

TEST_F(SettingsTest, StoredLayoutPositionAndValuesAreInForce)
{
    // Names in other cases, LF line ends and two spellings of hexadecimal: 0x64 is 100 and $C8,
    // after its blanks, is 200. [Color] has no Chime key, so that colour comes from the default;
    // the Chime under [Wave] is a different key.
    writeFile(iniPath(), "[winpos]\nMINI=1\nTop=0x64\nLeft=  $C8\n[Wave]\nChime=/s/c.wav\nAlarm=/s/a.wav\n"
                         "[Data]\nFile=/d/list.dat\nCountDown=30\n[Color]\nBack=-2147483633\nFont=255\nAlarm=1e2\n");
    engine.FormCreate();
    EXPECT_TRUE(engine.state().MiniMode);
    EXPECT_TRUE(view.compact);
    EXPECT_EQ(view.pos.top, 100);
    EXPECT_EQ(view.pos.left, 200);
    EXPECT_EQ(engine.state().ChimeWave, "/s/c.wav");
    EXPECT_EQ(engine.state().AlarmWave, "/s/a.wav");
    EXPECT_EQ(engine.state().DataFile, "/d/list.dat");
    EXPECT_EQ(engine.state().CountdownSeconds, 30);
    // The running count is filled along with the stored setting, so the first countdown begins at
    // 30 and not at 0.
    EXPECT_EQ(engine.state().CountdownLeft, 30);
    EXPECT_EQ(view.panel, clBtnFace);
    EXPECT_EQ(engine.state().BackColor, clBtnFace);
    EXPECT_EQ(view.elapsedColor, 255u);
    EXPECT_EQ(view.labelColor, 255u);
    EXPECT_EQ(engine.state().AlarmColor, clRed); // "1e2" breaks the integer rule
    EXPECT_EQ(engine.state().ChimeColor, clYellow);
}

TEST_F(SettingsTest, MiniWithoutAPositionStaysWhereTheLayoutMovedIt)
{
    writeFile(iniPath(), "[WinPos]\r\nMini=1\r\n");
    engine.FormCreate();
    // Position plus size is compared with the screen's 1024 by 768, so the check holds for
    // whatever size the compact layout has: the right and bottom edges touch the screen's.
    EXPECT_EQ(view.pos.left + view.windowWidth(), 1024);
    EXPECT_EQ(view.pos.top + view.windowHeight(), 768);
}

TEST_F(SettingsTest, SavingKeepsEveryOtherLineAndWritesTheBackgroundNotTheFlash)
{
    writeFile(iniPath(), "; my notes\r\n[Extra]\r\nkeep=this\r\n[Color]\r\nBack=255\r\n");
    engine.FormCreate();
    // The panel now differs from the background colour in the state. Back=255 in the saved file
    // then proves that the state was stored and not what the panel shows.
    engine.BitBtn1Click(); // the panel is aqua while closing
    engine.FormCloseQuery();
    const Lines lines = linesOf(readFile(iniPath()));
    ASSERT_GE(lines.size(), 4u);
    // The sections that were missing go below these lines, so the user's own part keeps its place
    // at the top.
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), (Lines{"; my notes", "[Extra]", "keep=this", "[Color]"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Back=255"), lines.end());
    // The remaining colour keys join the section already there instead of opening a second one,
    // which reading would ignore.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "[Color]"), 1);
}

TEST_F(SettingsTest, ChimeListIsReadSortedAndAnEditIsWrittenBackWithCrLf)
{
    writeFile(iniPath(), "[Data]\r\nFile=" + datPath() + "\r\n");
    // Out of order and without a last line end: the entries must be sorted in memory, and the
    // final one must not be lost.
    writeFile(datPath(), "08:00:00=A\r\n07:30:00=B");
    engine.FormCreate();
    EXPECT_EQ(engine.state().ChimeList, (ChimeList{"07:30:00=B", "08:00:00=A"}));
    engine.confirmSettings(dialogValues(engine, view, datPath(), {"07:30:00=B", "08:00:00=A", "09:00:00=C"}));
    // The edit rewrites the whole file in list order with CRLF after each entry, the last
    // included, although the file ended without a line end before.
    EXPECT_EQ(readFile(datPath()), "07:30:00=B\r\n08:00:00=A\r\n09:00:00=C\r\n");
}

TEST_F(SettingsTest, AChangedListThatCannotBeWrittenBackKeepsTheWindowOpenAndTimingOn)
{
    engine.FormCreate();
    // Started so that the check after the failed close can tell whether timing was stopped too
    // early.
    engine.btn_StartClick();
    // An existing file in a folder nobody may create files in, even root.
    const std::string unwritable = "/proc/version";
    // OK already tries to write the list and fails. The edit stays pending, so the close request
    // below tries again and fails as well, rather than dropping the user's entries.
    EXPECT_THROW(engine.confirmSettings(dialogValues(engine, view, unwritable, {"08:00:00=new"})), Failure);
    try {
        engine.FormCloseQuery();
        FAIL() << "the close request must fail";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "ファイル /proc/version を作成できません");
    }
    // Timing may stop only once the close can go through; a window that stays open must keep its
    // running count.
    EXPECT_TRUE(engine.state().Running);
    EXPECT_TRUE(io::isExistingFile(iniPath())); // the settings were saved first
}

// A program in a folder the user cannot write (here: one that is not there, which
// also holds for root) keeps its files in the user's configuration folder, made
// by the first save and read back at the next start.
TEST_F(SettingsTest, AnInstalledProgramKeepsItsFilesInTheConfigFolder)
{
    // The program's folder does not exist, so the files have to go to the folder named by
    // XDG_CONFIG_HOME, in a kronalo folder that does not exist yet either.
    platform.exePath = (dir / "usr" / "bin" / "kronalo").string();
    platform.environment["XDG_CONFIG_HOME"] = (dir / "config").string();
    const std::string ini = (dir / "config" / "kronalo" / "kronalo.ini").string();
    engine.FormCreate();
    // A position unlike any computed default, so finding 123 again in the second run can come only
    // from the saved file.
    view.moveWindow({.left = 45, .top = 123});
    EXPECT_TRUE(engine.FormCloseQuery());
    EXPECT_TRUE(io::isExistingFile(ini));

    // A second engine with its own view on the same platform stands for the next start: nothing
    // but the files links it to the first run.
    FakeMainView nextView;
    MainEngine next(platform, nextView);
    next.FormCreate();
    EXPECT_EQ(nextView.pos.top, 123);
    // The default data file follows the settings file into the configuration folder.
    EXPECT_EQ(next.state().DataFile, (dir / "config" / "kronalo" / "kronalo.dat").string());
    // Looking for a place to write must not create the program's folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(dir / "usr"));
}

TEST_F(SettingsTest, AnUnwritableSettingsFolderIsIgnoredOnClose)
{
    // Unlike a changed list, settings that cannot be saved do not hold the window open: the close
    // request returns true and throws nothing.
    platform.exePath = "/proc/kronalo"; // no settings file can be made there
    engine.FormCreate();
    EXPECT_TRUE(engine.FormCloseQuery());
}

// A data file this run cannot read (write-only for the unprivileged user) is never
// replaced, and the rest of the start-up is not lost with it.
TEST_F(SettingsTest, ADataFileThatCannotBeReadIsNeverReplaced)
{
    const std::string stored = "08:00:00=the user's chime\r\n";
    // Back differs from the default green, so 255 can be recognised later in the state, on the
    // panel and in the saved file.
    writeFile(iniPath(), "[Color]\r\nBack=255\r\n[Data]\r\nFile=" + datPath() + "\r\n");
    writeFile(datPath(), stored);
    ::chmod(dir.c_str(), 0777);
    ::chmod(iniPath().c_str(), 0666);
    ::chmod(datPath().c_str(), 0222);

    // Root may read a file whatever its mode bits say, so the steps run without privileges. Their
    // outcome comes back as one string and is compared below, in one piece.
    const std::string seen = runUnprivileged([this] {
        std::string log;
        // Logs each step as "name ok" or "name: message" and goes on, so one comparison covers
        // which steps failed, with what text and in what order. An exception other than Failure is
        // not caught here.
        auto attempt = [&log](const char* step, auto&& f) {
            try {
                f();
                log += std::string(step) + " ok; ";
            } catch (const Failure& failure) {
                log += std::string(step) + ": " + failure.what() + "; ";
            }
        };
        // Start-up has to hide this label. Setting it visible first shows whether that still
        // happens after the data file could not be read.
        view.alarmVisible = true; // as the window's own layout leaves it
        attempt("create", [this] { engine.FormCreate(); });
        // Both the background and the colour a flash returns to must hold the stored 255. If
        // start-up stopped at the data file, the next reset or the end of a flash could paint the
        // panel in a wrong colour.
        log += "back " + std::to_string(engine.state().BackColor) + "/"
               + std::to_string(engine.state().FlashRestoreColor)
               + (view.alarmVisible ? ", alarm label shown; " : ", alarm label hidden; ");
        engine.btn_ResetClick();
        log += "panel after reset " + std::to_string(view.panel) + "; ";
        attempt("OK", [this] { engine.confirmSettings(dialogValues(engine, view, datPath(), {"09:00:00=new"})); });
        // Stays false if the request throws, so the last word of the log would then be "stays
        // open".
        bool mayClose = false;
        attempt("close", [&] { mayClose = engine.FormCloseQuery(); });
        return log + (mayClose ? "closes" : "stays open");
    });
    ::chmod(datPath().c_str(), 0644);
    // Start-up reports that the file cannot be opened, yet its colours and label are in place. OK
    // reports that the file cannot be created, since the stored list is unknown and must not be
    // overwritten. Closing then goes through without a further report.
    EXPECT_EQ(seen, "create: ファイル " + datPath()
                        + " は開けません; back 255/255, alarm label hidden; "
                          "panel after reset 255; OK: ファイル "
                        + datPath() + " を作成できません; close ok; closes");
    EXPECT_EQ(readFile(datPath()), stored);
    // The settings are still saved on close, although the data file failed twice.
    const Lines lines = linesOf(readFile(iniPath()));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Back=255"), lines.end());
}

// A folder that takes no new file: both files are still saved, in place.
TEST_F(SettingsTest, FilesInAReadOnlyFolderAreRewrittenInPlace)
{
    // Both files may be written by anyone, but the folder is made read-only: a replacement by way
    // of a new file cannot work, so the saves must write into the existing files.
    writeFile(iniPath(), "; mine\r\n[Data]\r\nFile=" + datPath() + "\r\n");
    writeFile(datPath(), "09:00:00=b\n08:00:00=a\n");
    ::chmod(iniPath().c_str(), 0666);
    ::chmod(datPath().c_str(), 0666);
    ::chmod(dir.c_str(), 0555);
    const std::string seen = runUnprivileged([this] {
        engine.FormCreate();
        engine.confirmSettings(dialogValues(engine, view, datPath(), {"08:00:00=a", "08:30:00=new", "09:00:00=b"}));
        // A setting changed directly in the state gives the close something new to store in the
        // settings file.
        engine.state().ChimeWave = "/s/new.wav";
        return engine.FormCloseQuery() ? std::string("closes") : std::string("stays open");
    });
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(seen, "closes");
    EXPECT_EQ(readFile(datPath()), "08:00:00=a\r\n08:30:00=new\r\n09:00:00=b\r\n");
    const Lines lines = linesOf(readFile(iniPath()));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "; mine");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Chime=/s/new.wav"), lines.end());
    // The settings file and the data file are the two entries; a third would be a leftover of a
    // failed attempt to write beside them.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 2) << "no temporary made";
}

TEST_F(SettingsTest, BlanksAroundHandEditedValuesAreDropped)
{
    // Blanks and a tab follow the values, and one blank ends the path. If it were kept, the engine
    // would look for a file of another name and the list would be empty.
    writeFile(iniPath(), "[WinPos]\r\nTop=100 \r\nLeft = 200\t\r\n[Data]\r\nFile = " + datPath() + " \r\n");
    writeFile(datPath(), "08:00:00=a\r\n");
    engine.FormCreate();
    EXPECT_EQ(view.pos.top, 100);
    EXPECT_EQ(view.pos.left, 200);
    EXPECT_EQ(engine.state().DataFile, datPath());
    EXPECT_EQ(engine.state().ChimeList, ChimeList{"08:00:00=a"});

    // A path typed with a stray blank is stored as it will be read back.
    engine.state().ChimeWave = " /s/c.wav ";
    engine.FormCloseQuery();
    const Lines lines = linesOf(readFile(iniPath()));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Chime=/s/c.wav"), lines.end());
}

// Choosing another data file that exists: replaced only after はい; いいえ takes
// its entries instead, sorted and with the next chime chosen as at start-up.
struct OtherFileCase {
    // Becomes the last part of the test's name, so it may hold letters and digits but no blanks.
    const char* name;
    bool answerYes;
    // Compared byte for byte, so a kept file must also keep its LF line ends and its order.
    const char* otherAfter;
    ChimeList listAfter;
    // An index into the sorted list, or -1 when no entry is left today.
    std::int32_t nextChimeIndex;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of a dump of the
// struct's bytes.
void PrintTo(const OtherFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class OtherDataFileTest : public EngineFixture, public ::testing::WithParamInterface<OtherFileCase> {
protected:
    std::string otherPath() const { return (dir / "other.dat").string(); }
};

TEST_P(OtherDataFileTest, IsReplacedOnlyWhenTheUserSaysSo)
{
    const OtherFileCase& c = GetParam();
    writeFile(iniPath(), "[Data]\r\nFile=" + datPath() + "\r\n");
    writeFile(datPath(), "07:00:00=mine\r\n");
    // Unsorted and with LF, a form the program does not write, so a rewrite would show even if the
    // entries were the same.
    writeFile(otherPath(), "10:00:00=b2\n08:00:00=b1\n");
    engine.FormCreate(); // at 9:00: no chime left today
    ASSERT_EQ(engine.state().NextChimeIndex, -1);
    view.answerYes = c.answerYes;

    // The list offered differs from both files, so the results tell apart the three possible
    // sources: the dialog, the old file and the other one.
    engine.confirmSettings(dialogValues(engine, view, otherPath(), {"07:00:00=mine", "07:30:00=added"}));
    // Comparing the whole vector also checks that the question is asked once, and that it names
    // the chosen file and not the current one.
    EXPECT_EQ(view.questions,
              std::vector<std::string>{"ファイル " + otherPath() + " は既に存在します。上書きしますか？"});
    EXPECT_EQ(readFile(otherPath()), c.otherAfter);
    // Under either answer the edit leaves the former data file alone, even though the list was
    // changed in the same dialog.
    EXPECT_EQ(readFile(datPath()), "07:00:00=mine\r\n");
    EXPECT_EQ(engine.state().ChimeList, c.listAfter);
    EXPECT_EQ(engine.state().NextChimeIndex, c.nextChimeIndex);
    // The answer decides about the contents only; the chosen file is in use from now on in both
    // cases.
    EXPECT_EQ(engine.state().DataFile, otherPath());
}

// At 9:00 the Yes list, 07:00 and 07:30, has passed completely, hence -1. The No list is sorted to
// 08:00 and 10:00; the first has passed, so index 1 is next.
INSTANTIATE_TEST_SUITE_P(
    Answers, OtherDataFileTest,
    ::testing::Values(
        OtherFileCase{"Yes", true, "07:00:00=mine\r\n07:30:00=added\r\n", {"07:00:00=mine", "07:30:00=added"}, -1},
        OtherFileCase{"No", false, "10:00:00=b2\n08:00:00=b1\n", {"08:00:00=b1", "10:00:00=b2"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, NoQuestionForTheSameFileOrOneThatDoesNotExist)
{
    writeFile(iniPath(), "[Data]\r\nFile=" + datPath() + "\r\n");
    writeFile(datPath(), "07:00:00=mine\r\n");
    engine.FormCreate();
    const std::string missing = (dir / "missing.dat").string();
    // The same path, the same file spelled through "/./", and a file that is not there. The second
    // is a different string, so a plain comparison of the texts would ask whether to overwrite the
    // program's own data file.
    for (const std::string& chosen : {datPath(), (dir / "." / "kronalo.dat").string(), missing}) {
        // Each round adds an entry that names the chosen path, which changes the list and makes
        // each write recognisable in the files afterwards.
        engine.confirmSettings(dialogValues(engine, view, chosen, {"07:00:00=mine", "08:00:00=" + chosen}));
        EXPECT_TRUE(view.questions.empty()) << chosen;
    }
    // The last write to this file came through the "/./" spelling; the round for the missing file
    // left it untouched.
    EXPECT_EQ(readFile(datPath()), "07:00:00=mine\r\n08:00:00=" + (dir / "." / "kronalo.dat").string() + "\r\n");
    EXPECT_EQ(readFile(missing), "07:00:00=mine\r\n08:00:00=" + missing + "\r\n") << "edits are kept in a new file";
}

// ---------------------------------------------------------------- one run's files and edits

// What one run does to the data file: it is rewritten only when this run changed
// the list and the file holds other entries; a file the list cannot carry byte
// for byte is reported once and never replaced; edits made where no data file is
// yet are kept in a new one; a path of any length comes back whole.
class DataFileRun;

// The rows are plain data apart from one function, which acts between start-up and closing. It
// takes the fixture by reference, which is why the fixture is declared ahead of this struct.
struct RunCase {
    // A name beginning with LongPath also moves the data file into the deep folder and has that
    // folder created.
    const char* name;
    // An empty string is not the same as nullptr: it makes an empty settings file, with which
    // start-up takes the default data file path.
    const char* ini;                // the settings file; nullptr: none ("@" stands for the data file's path)
    std::optional<std::string> dat; // the data file; nullopt: none
    std::function<void(DataFileRun&)> during;
    std::optional<std::string> datAfter; // nullopt: no data file after closing
    // Compared as a whole and in order, so a failure reported twice fails the row as surely as a
    // missing one.
    std::vector<std::string> reports;    // every failure shown, "@" for the data file's path
};

void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.name;
}

// The length is passed because the text holds zero bytes: built from the pointer alone, the string
// would stop at the first of them and keep five characters.
const std::string kWaveHead("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00", 24);
const std::string kHandWritten = "09:00:00=b\n08:00:00=a\n"; // unsorted, LF: the program would write neither

// The rows' functions are lambdas outside the class and cannot reach protected members, so the
// names they use are made public by the using declarations.
class DataFileRun : public EngineFixture, public ::testing::WithParamInterface<RunCase> {
public:
    // What the rows' edits reach.
    using EngineFixture::datPath;
    using EngineFixture::dir;
    using EngineFixture::engine;
    using EngineFixture::platform;
    using EngineFixture::readFile;
    using EngineFixture::view;
    using EngineFixture::writeFile;

    // A path of more than 2,047 bytes (the old limit of a settings value), in folders
    // the system accepts one by one.
    std::string longFolder() const
    {
        std::filesystem::path folder = dir;
        // From 'a' up to but not including 'p' gives 15 folders of 200 characters each; with their
        // separators that is 3,015 bytes on top of the temporary folder's path.
        for (char c = 'a'; c < 'p'; ++c)
            folder /= std::string(200, c);
        return folder.string();
    }
    std::string dataPath() const
    {
        // Depends on the running row, so writing, expanding "@" and checking all agree on one
        // path.
        return std::string(GetParam().name).starts_with("LongPath") ? longFolder() + "/list.dat" : datPath();
    }
    std::string expand(std::string text) const
    {
        // The search goes on one character after the place just replaced. "@.wav" becomes the data
        // file's path with .wav behind it, so a row can also name a neighbour of the data file.
        for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1))
            text.replace(at, 1, dataPath());
        return text;
    }
    // Runs one handler of the program as the window does: a failure is shown and the program goes on.
    void handle(const std::function<void()>& f)
    {
        // Only Failure counts as something shown to the user; any other exception passes through
        // and fails the test.
        try {
            f();
        } catch (const Failure& failure) {
            reports.emplace_back(failure.what());
        }
    }
    // OK in the settings dialog with this list and data file, all else as it was.
    void ok(const ChimeList& list, const std::optional<std::string>& dataFile = std::nullopt)
    {
        handle([&] {
            // Without a path of its own, the call keeps the data file of the state, so the engine
            // sees a change of the list alone.
            engine.confirmSettings(dialogValues(engine, view, dataFile.value_or(engine.state().DataFile), list));
        });
    }
    void addEntry(const std::string& entry)
    {
        // A copy: the engine's own list has to stay as it was until OK hands over the new one, or
        // there would be no difference to notice.
        ChimeList list = engine.state().ChimeList;
        // Inserted at its sorted place by the platform's own comparison, as the list is kept:
        // 08:30:00=added goes between 08:00:00=a and 09:00:00=b, at index 1.
        list.insert(list.begin()
                        + static_cast<std::ptrdiff_t>(
                            sortedPosition(list, entry, [this](auto a, auto b) { return platform.compareText(a, b); })),
                    entry);
        ok(list);
    }

    // Filled by handle during start-up, the row's actions and closing, so the final comparison
    // covers the whole run.
    std::vector<std::string> reports;
};

TEST_P(DataFileRun, WritesOnlyWhatChangedAndOnlyIntoAChimeList)
{
    const RunCase& c = GetParam();
    if (std::string(c.name).starts_with("LongPath"))
        std::filesystem::create_directories(longFolder());
    if (c.ini)
        writeFile(iniPath(), expand(c.ini));
    if (c.dat)
        writeFile(dataPath(), *c.dat);

    // Wrapped because some rows name a data file that is refused; the run has to go on to the
    // row's actions and to closing all the same.
    handle([this] { engine.FormCreate(); });
    if (c.during)
        c.during(*this);
    // Stays false if the request throws. Every row must be able to close, including those that
    // report a failure.
    bool closed = false;
    handle([&] { closed = engine.FormCloseQuery(); });

    EXPECT_TRUE(closed);
    std::vector<std::string> expectedReports;
    for (const std::string& report : c.reports)
        expectedReports.push_back(expand(report));
    EXPECT_EQ(reports, expectedReports);
    // Read after closing, so a write made at OK and one made on close are both seen.
    if (c.datAfter)
        EXPECT_EQ(readFile(dataPath()), *c.datAfter);
    else
        EXPECT_FALSE(io::isExistingFile(dataPath()));
    // The data file's path comes back whole from the settings file.
    if (c.ini) {
        // The whole line has to match, so File= with a longer path, such as the one ending in
        // .wav, does not count as the data file's.
        const Lines lines = linesOf(readFile(iniPath()));
        const bool named = std::find(lines.begin(), lines.end(), "File=" + dataPath()) != lines.end();
        // The line must be there exactly when the row's settings named the file with "@"; a data
        // file that was merely the default must not turn up as a named one.
        EXPECT_EQ(named, std::string(c.ini).find('@') != std::string::npos);
    }
}

// Most rows start from bytes the program would not write itself, so any rewrite shows in datAfter.
// The others check that a file appears only when entries were added, and that what cannot be a
// chime list is left as it stands.
INSTANTIATE_TEST_SUITE_P(Runs, DataFileRun,
                         ::testing::Values(RunCase{"OkWithTheSameListWritesNothing",
                                                   "[Data]\r\nFile=@\r\n",
                                                   kHandWritten,
                                                   [](DataFileRun& run) { run.ok(run.engine.state().ChimeList); },
                                                   kHandWritten,
                                                   {}},
                                           RunCase{"WhenBothChangedTheProgramsListIsWritten",
                                                   "[Data]\r\nFile=@\r\n",
                                                   kHandWritten,
                                                   [](DataFileRun& run) {
                                                       // Another program changes the file during the run.
                                                       // The edit that follows makes the program's list
                                                       // win, so the entry typed at 10:00 is gone from the
                                                       // result.
                                                       run.writeFile(run.dataPath(), kHandWritten + "10:00:00=typed\n");
                                                       run.addEntry("08:30:00=added");
                                                   },
                                                   "08:00:00=a\r\n08:30:00=added\r\n09:00:00=b\r\n",
                                                   {}},
                                           RunCase{"AnEditTheFileAlreadyHoldsWritesNothing",
                                                   "[Data]\r\nFile=@\r\n",
                                                   kHandWritten,
                                                   [](DataFileRun& run) {
                                                       // The file already holds the entry the edit is about
                                                       // to add, though in another order. Both sides have
                                                       // the same entries, so nothing is written and the LF
                                                       // lines stay unsorted.
                                                       run.writeFile(run.dataPath(), "08:30:00=added\n" + kHandWritten);
                                                       run.addEntry("08:30:00=added");
                                                   },
                                                   "08:30:00=added\n" + kHandWritten,
                                                   {}},
                                           RunCase{"ASoundNamedInTheSettingsIsReportedOnceAndKept",
                                                   "[Data]\r\nFile=@\r\n",
                                                   kWaveHead + "data",
                                                   [](DataFileRun& run) {
                                                       // The refused file left the list empty, so this
                                                       // confirms no change. Neither this, the next click
                                                       // nor closing may add a second report.
                                                       run.ok({});
                                                       run.engine.BitBtn3Click();
                                                   },
                                                   kWaveHead + "data",
                                                   {"ファイル @ はチャイムのデータではありません"}},
                                           RunCase{"ASoundNamedInTheDialogIsReportedOnceAndKept",
                                                   "",
                                                   std::nullopt,
                                                   [](DataFileRun& run) {
                                                       // A second file beside the default data file, which
                                                       // itself does not exist and must not be created by
                                                       // this run either.
                                                       run.writeFile(run.datPath() + ".wav", kWaveHead);
                                                       run.ok({"08:00:00=a"}, run.datPath() + ".wav");
                                                       // The same choice a second time: the file is refused
                                                       // again, but the row expects a single report.
                                                       run.ok({"08:00:00=a"}, run.datPath() + ".wav");
                                                       EXPECT_EQ(run.readFile(run.datPath() + ".wav"), kWaveHead);
                                                       EXPECT_TRUE(run.view.questions.empty())
                                                           << "no offer to replace it";
                                                   },
                                                   std::nullopt,
                                                   {"ファイル @.wav はチャイムのデータではありません"}},
                                           RunCase{"AFileBecomingASoundIsNotReplaced",
                                                   "[Data]\r\nFile=@\r\n",
                                                   kHandWritten,
                                                   [](DataFileRun& run) {
                                                       // Start-up read a good list from this path and the
                                                       // contents changed afterwards, so the file has to be
                                                       // examined again at the moment of writing and not
                                                       // just when it is loaded.
                                                       run.writeFile(run.dataPath(), kWaveHead);
                                                       run.addEntry("08:30:00=added");
                                                   },
                                                   kWaveHead,
                                                   {"ファイル @ はチャイムのデータではありません"}},
                                           RunCase{"EditsOfAFirstRunCreateTheDefaultDataFile",
                                                   nullptr,
                                                   std::nullopt,
                                                   [](DataFileRun& run) { run.addEntry("08:30:00=added"); },
                                                   "08:30:00=added\r\n",
                                                   {}},
                                           RunCase{"EditsCreateAMissingNamedDataFile",
                                                   "[Data]\r\nFile=@\r\n",
                                                   std::nullopt,
                                                   [](DataFileRun& run) { run.addEntry("08:30:00=added"); },
                                                   "08:30:00=added\r\n",
                                                   {}},
                                           RunCase{"AnUntouchedListCreatesNoFile",
                                                   "[Data]\r\nFile=@\r\n",
                                                   std::nullopt,
                                                   [](DataFileRun& run) { run.ok({}); },
                                                   std::nullopt,
                                                   {}},
                                           RunCase{"EditsWhereAFolderStandsAreReported",
                                                   "[Data]\r\nFile=@\r\n",
                                                   std::nullopt,
                                                   [](DataFileRun& run) {
                                                       // A folder now has the data file's name, so the
                                                       // write must fail. It does not count as an existing
                                                       // file, which is why the row expects none after
                                                       // closing.
                                                       std::filesystem::create_directory(run.dataPath());
                                                       run.addEntry("08:30:00=added");
                                                       // Shows that the failed write left nothing inside
                                                       // the folder.
                                                       EXPECT_TRUE(std::filesystem::is_empty(run.dataPath()));
                                                   },
                                                   std::nullopt,
                                                   {"ファイル @ を作成できません"}},
                                           RunCase{"LongPathRoundTripsThroughTheSettingsFile",
                                                   "[Data]\r\nFile=@\r\n",
                                                   "08:00:00=far away\r\n",
                                                   [](DataFileRun& run) {
                                                       // Compares the path start-up read from the settings
                                                       // file with the full one. A path cut at the old
                                                       // limit would name a file that does not exist, and
                                                       // the list below would be empty.
                                                       EXPECT_EQ(run.engine.state().DataFile, run.dataPath());
                                                       EXPECT_EQ(run.engine.state().ChimeList,
                                                                 ChimeList{"08:00:00=far away"});
                                                   },
                                                   "08:00:00=far away\r\n",
                                                   {}}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kronalo::test
