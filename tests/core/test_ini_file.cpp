// SPDX-License-Identifier: GPL-3.0-or-later
// The INI document against real files: what it reads, and that a store changes
// only the values set; and the settings keys read through it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/Failure.h"
#include "core/io/AtomicFile.h"
#include "core/settings/IniFile.h"
#include "core/settings/SettingKeys.h"
#include "tests/support/TempFolder.h"

namespace kronalo::test {
namespace {

// No document is kept between calls: each read and write opens the path afresh, so a value reaches
// the next step only through the file on disk.
class IniFileTest : public ::testing::Test {
protected:
    // Declared before path because members are initialised in declaration order and path is built
    // from this folder.
    TempFolder folder;
    std::string path = folder.file("kronalo.ini");

    // The bytes go to disk as given, so each test chooses its own line ends, stray blanks and
    // missing last line end.
    void withFile(const std::string& bytes) { folder.write("kronalo.ini", bytes); }

    // A value as start-up finds it: the file is read once, whole.
    std::string read(std::string_view section, std::string_view key, std::string_view def) const
    {
        // find tells by its result whether the key is there and hands the value back through this
        // variable. A key present with an empty value therefore gives "", not def.
        std::string value;
        return IniFile(path).load().find(section, key, value) ? value : std::string(def);
    }

    // A value stored as closing stores its keys: the file read, changed and replaced whole.
    void write(std::string_view section, std::string_view key, std::string_view value)
    {
        // A missing file loads as a document without keys, so the first write of a test can start
        // from nothing and create the file.
        IniDocument doc = IniFile(path).load();
        doc.set(section, key, value);
        IniFile(path).store(doc);
    }
};

TEST_F(IniFileTest, ReadsNamesRegardlessOfCaseAndBlanks)
{
    // Two Top keys and two WinPos sections differ only in case and blanks. A lookup of WINPOS/TOP
    // must fold case, trim both names and stop at the first match, giving 120 and not 999; Left=5
    // stands in the second section and stays out of reach.
    withFile("; a comment=not a key\r\n"
             "orphan=before any section\r\n"
             "\r\n"
             "  [ WinPos ]  \r\n"
             "  Top  =120\r\n"
             "top=999\r\n"
             "Empty=\r\n"
             "[Wave]\r\n"
             "Chime=/snd/a=b.wav\r\n"
             "[winpos]\r\n"
             "Left=5\r\n");
    EXPECT_EQ(read("WINPOS", "TOP", "d"), "120") << "the first key of that name wins";
    EXPECT_EQ(read("wave", "chime", "d"), "/snd/a=b.wav") << "only the first = splits";
    EXPECT_EQ(read("WinPos", "Empty", "d"), "") << "a present empty value is not the default";
    EXPECT_EQ(read("WinPos", "Left", "d"), "d") << "only the first section of a name is read";
    EXPECT_EQ(read("WinPos", "orphan", "d"), "d");
    EXPECT_EQ(read("WinPos", "; a comment", "d"), "d");
    EXPECT_EQ(read("Data", "File", "d"), "d");
}

// Blanks (spaces and tabs) around a value go as they do around a key.
TEST_F(IniFileTest, BlanksAroundValuesAreDropped)
{
    // Top and File are read through the settings keys, Tabs and Blank by name, so the trimming is
    // checked on both ways of reading.
    withFile("[WinPos]\r\n"
             "Top=100 \r\n"
             "[Data]\r\n"
             "File = /home/u/k.dat\r\n"
             "Tabs=\t a  b \t\r\n"
             "Blank=   \r\n");
    const SettingValues values = readSettings(IniFile(path).load());
    EXPECT_EQ(values.text(SettingId::DataFile), "/home/u/k.dat");
    EXPECT_EQ(values.integer(SettingId::Top), 100);
    EXPECT_EQ(read("Data", "Tabs", "d"), "a  b") << "blanks inside stay";
    EXPECT_EQ(read("Data", "Blank", "d"), "") << "present, and empty";
    EXPECT_FALSE(IniDocument::isStorable("Data", "File", " /a.dat")) << "it would not read back as written";
    EXPECT_FALSE(IniDocument::isStorable("Data", "File", "/a.dat\t"));
}

TEST_F(IniFileTest, MissingFileReadsEveryKeysDefault)
{
    // A key without a default gives nullopt, so the caller can tell "not stored" from a stored 0;
    // CountDown and the colours have defaults and always give a value here.
    const SettingValues values = readSettings(IniFile(path).load());
    EXPECT_FALSE(io::isExistingFile(path)) << "reading never creates the file";
    // No default: the window's place and layout stay as they are.
    EXPECT_EQ(values.integer(SettingId::Top), std::nullopt);
    EXPECT_EQ(values.integer(SettingId::Left), std::nullopt);
    EXPECT_EQ(values.integer(SettingId::Mini), std::nullopt);
    EXPECT_EQ(values.text(SettingId::ChimeWave), "");
    EXPECT_EQ(values.text(SettingId::DataFile), "");
    EXPECT_EQ(values.integer(SettingId::CountDown), 0);
    EXPECT_EQ(values.color(SettingId::BackColor), clGreen);
    EXPECT_EQ(values.color(SettingId::FontColor), clBlack);
    EXPECT_EQ(values.color(SettingId::AlarmColor), clRed);
    EXPECT_EQ(values.color(SettingId::ChimeColor), clYellow);
}

TEST_F(IniFileTest, PipeOfThatNameReadsAsNoFile)
{
    // Reading a pipe would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    EXPECT_EQ(read("WinPos", "Top", "d"), "d");
}

TEST_F(IniFileTest, IntegerKeysFollowTheIntegerRuleAndFallBackToTheirDefault)
{
    // 0x64 is hexadecimal for 100, and blanks before 30 are skipped. 100px is refused as a whole
    // rather than read as 100. 2147483648 is one more than the largest signed 32-bit number, so
    // Font falls back to black, while -2147483633 is in range and, taken as unsigned, is
    // 0x8000000F. 0x0 is a valid zero and must not be mistaken for a missing value.
    withFile("[WinPos]\nTop=0x64\nLeft=100px\nMini=-1\n[Data]\nCountDown=  30\n"
             "[Color]\nBack=-2147483633\nFont=2147483648\nAlarm=yes\nChime=0x0\n");
    const SettingValues values = readSettings(IniFile(path).load());
    EXPECT_EQ(values.integer(SettingId::Top), 100);
    EXPECT_EQ(values.integer(SettingId::Left), std::nullopt);
    EXPECT_EQ(values.integer(SettingId::Mini), -1);
    EXPECT_EQ(values.integer(SettingId::CountDown), 30);
    EXPECT_EQ(values.color(SettingId::BackColor), clBtnFace);
    EXPECT_EQ(values.color(SettingId::FontColor), clBlack) << "past 32 bits";
    EXPECT_EQ(values.color(SettingId::AlarmColor), clRed);
    EXPECT_EQ(values.color(SettingId::ChimeColor), 0u);
}

TEST_F(IniFileTest, LongValuesReadBackWhole)
{
    // Longer than a path may be, and with a blank where a cut at 2,047 bytes would fall.
    std::string longPath = "/" + std::string(5000, 'p');
    // Index 2046 is the 2,047th byte. A value cut there would end in a blank, which reading drops,
    // so a cut would show as a path even shorter than the limit.
    longPath[2046] = ' ';
    write("Data", "File", longPath);
    EXPECT_EQ(read("Data", "File", ""), longPath);
}

TEST_F(IniFileTest, WriteReplacesInPlaceAndLeavesOtherLinesByteForByte)
{
    withFile("; my settings\r\n"
             "[WinPos]\r\n"
             "  TOP = 1\r\n"
             "Unknown=keep me\r\n"
             "\r\n"
             "[Other]\n"
             "top=2\r\n"
             "[winpos]\r\n"
             "Top=3");
    // Only what follows the = is replaced: "  TOP = 1" becomes "  TOP =250", with the key's own
    // case and blanks kept. The second [winpos] is left alone, as reading never looks there, and
    // its last line still has no line end.
    write("winpos", "Top", "250");
    EXPECT_EQ(readBytes(path), "; my settings\r\n"
                               "[WinPos]\r\n"
                               "  TOP =250\r\n"
                               "Unknown=keep me\r\n"
                               "\r\n"
                               "[Other]\n"
                               "top=2\r\n"
                               "[winpos]\r\n"
                               "Top=3");
}

TEST_F(IniFileTest, AValueThatReadsBackTheSameKeepsItsLine)
{
    withFile("[WinPos]\r\nTop = 100 \r\n");
    // The stored " 100 " already reads back as 100, so the line is not rewritten and the blanks
    // typed by hand survive, although the key is given in another case.
    write("WinPos", "top", "100");
    EXPECT_EQ(readBytes(path), "[WinPos]\r\nTop = 100 \r\n");
}

TEST_F(IniFileTest, MissingKeyGoesAfterTheLastKeyOfItsSection)
{
    withFile("[WinPos]\r\n"
             "Top=1\r\n"
             "; trailing comment\r\n"
             "\r\n"
             "[Wave]\r\n"
             "Chime=a.wav\r\n");
    // Left goes directly below Top=1, ahead of the comment and the blank line that close the
    // section. An empty value is still written as a line, "Alarm=", so that it reads back as
    // present.
    write("WinPos", "Left", "-40");
    write("Wave", "Alarm", "");
    EXPECT_EQ(readBytes(path), "[WinPos]\r\n"
                               "Top=1\r\n"
                               "Left=-40\r\n"
                               "; trailing comment\r\n"
                               "\r\n"
                               "[Wave]\r\n"
                               "Chime=a.wav\r\n"
                               "Alarm=\r\n");
}

TEST_F(IniFileTest, KeyInAnEmptySectionFollowsItsHeader)
{
    withFile("[Data]\r\n[Color]\r\nBack=1\r\n");
    write("Data", "Flag", "1");
    EXPECT_EQ(readBytes(path), "[Data]\r\nFlag=1\r\n[Color]\r\nBack=1\r\n");
}

TEST_F(IniFileTest, MissingSectionGoesAtTheEndAndEndsTheLastLine)
{
    // The last line has no line end. Without one added first, the new header would be glued to it
    // as "Top=1[Data]" and the section would be lost.
    withFile("[WinPos]\r\nTop=1");
    write("Data", "Mini", "0");
    EXPECT_EQ(readBytes(path), "[WinPos]\r\nTop=1\r\n[Data]\r\nMini=0\r\n");
}

TEST_F(IniFileTest, FileWithLfOnlyGetsLfLines)
{
    withFile("# hand-edited\n[WinPos]\nTop=1\n");
    write("WinPos", "Left", "2");
    // A whole new section takes the file's LF too, for its header as well as its key.
    write("Wave", "Chime", "c.wav");
    EXPECT_EQ(readBytes(path), "# hand-edited\n[WinPos]\nTop=1\nLeft=2\n[Wave]\nChime=c.wav\n");
}

TEST_F(IniFileTest, FileWithMixedLineEndsGetsCrLfLines)
{
    // One CRLF among LF lines is enough for new lines to get CRLF; the LF already there is not
    // converted.
    withFile("[WinPos]\nTop=1\r\n");
    write("WinPos", "Left", "2");
    EXPECT_EQ(readBytes(path), "[WinPos]\nTop=1\r\nLeft=2\r\n");
}

TEST_F(IniFileTest, NewFileGetsSectionsInTheOrderWritten)
{
    write("WinPos", "Top", "100");
    write("WinPos", "Left", "200");
    write("WinPos", "Mini", "1");
    write("Wave", "Chime", "");
    write("Data", "File", "/home/u/kronalo.dat");
    // Colours are stored as signed decimals: 0x8000000F is 2147483663, and less 2^32 that is
    // -2147483633, the form the integer rule reads back.
    write("Color", "Back", std::to_string(static_cast<std::int32_t>(0x8000000Fu)));
    EXPECT_EQ(readBytes(path), "[WinPos]\r\nTop=100\r\nLeft=200\r\nMini=1\r\n"
                               "[Wave]\r\nChime=\r\n"
                               "[Data]\r\nFile=/home/u/kronalo.dat\r\n"
                               "[Color]\r\nBack=-2147483633\r\n");
}

TEST_F(IniFileTest, StoreThatFailsNamesTheFile)
{
    // The parent folder does not exist, so the store fails for root as well as for an ordinary
    // user.
    const std::string nowhere = folder.file("missing-folder/kronalo.ini");
    try {
        IniFile(nowhere).store(IniDocument::parse("[WinPos]\r\nTop=1\r\n"));
        FAIL() << "a store into a missing folder must fail";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find(nowhere), std::string::npos) << failure.what();
    }
}

TEST_F(IniFileTest, ValueWithALineBreakIsRefusedAndTheFileKept)
{
    const std::string before = "[Data]\r\nFile=a.dat\r\n";
    withFile(before);
    // A file name may hold a newline; written raw it would forge a key of its own.
    write("Data", "File", "x.dat\r\n[Color]\r\nBack=0");
    // The refusal is silent: set leaves the document as it was, and the store that follows puts
    // the same bytes back. An exception out of write would fail this test.
    EXPECT_EQ(readBytes(path), before);
}

} // namespace
} // namespace kronalo::test
