// SPDX-License-Identifier: GPL-3.0-or-later
// The INI accessor against real files: what it reads, and that a write changes
// only the one value it stores.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Failure.h"
#include "TempFolder.h"
#include "io/AtomicFile.h"
#include "settings/IniFile.h"

namespace kronalo::test {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    TempFolder folder;
    std::string path = folder.file("kronalo.ini");

    IniFile withFile(const std::string& bytes)
    {
        folder.write("kronalo.ini", bytes);
        return IniFile(path);
    }
};

TEST_F(IniFileTest, ReadsNamesRegardlessOfCaseAndBlanks)
{
    const IniFile ini = withFile("; a comment=not a key\r\n"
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
    EXPECT_EQ(ini.ReadString("WINPOS", "TOP", "d"), "120") << "the first key of that name wins";
    EXPECT_EQ(ini.ReadString("wave", "chime", "d"), "/snd/a=b.wav") << "only the first = splits";
    EXPECT_EQ(ini.ReadString("WinPos", "Empty", "d"), "") << "a present empty value is not the default";
    EXPECT_EQ(ini.ReadString("WinPos", "Left", "d"), "d") << "only the first section of a name is read";
    EXPECT_EQ(ini.ReadString("WinPos", "orphan", "d"), "d");
    EXPECT_EQ(ini.ReadString("WinPos", "; a comment", "d"), "d");
    EXPECT_EQ(ini.ReadString("Data", "File", "d"), "d");
}

TEST_F(IniFileTest, MissingFileReadsDefaults)
{
    const IniFile ini(path);
    EXPECT_EQ(ini.ReadString("Wave", "Chime", "x"), "x");
    EXPECT_EQ(ini.ReadInteger("Data", "CountDown", 7), 7);
    EXPECT_TRUE(ini.ReadBool("WinPos", "Mini", true));
    EXPECT_FALSE(ini.ReadBool("WinPos", "Mini", false));
    EXPECT_FALSE(io::IsExistingFile(path)) << "reading never creates the file";
}

TEST_F(IniFileTest, PipeOfThatNameReadsAsNoFile)
{
    // Reading a pipe would wait for a writer for ever.
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    EXPECT_EQ(IniFile(path).ReadInteger("WinPos", "Top", 3), 3);
}

TEST_F(IniFileTest, IntegersAndFlagsFollowTheIntegerRule)
{
    const IniFile ini = withFile("[WinPos]\nTop=0x64\nLeft=100px\nMini=-1\n"
                                 "[Color]\nBack=-2147483633\nFont=2147483648\nAlarm=yes\nChime=0x0\n");
    EXPECT_EQ(ini.ReadInteger("WinPos", "Top", 1), 100);
    EXPECT_EQ(ini.ReadInteger("WinPos", "Left", 1), 1);
    EXPECT_TRUE(ini.ReadBool("WinPos", "Mini", false));
    EXPECT_EQ(ini.ReadInteger("Color", "Back", 32768), -2147483633);
    EXPECT_EQ(ini.ReadInteger("Color", "Font", 32768), 32768);
    EXPECT_FALSE(ini.ReadBool("Color", "Alarm", false)) << "an unreadable flag takes its default";
    EXPECT_TRUE(ini.ReadBool("Color", "Alarm", true));
    EXPECT_FALSE(ini.ReadBool("Color", "Chime", true));
}

TEST_F(IniFileTest, LongValuesAreCutTo2047Bytes)
{
    const std::string longPath = "/" + std::string(3000, 'p');
    IniFile ini(path);
    ini.WriteString("Data", "File", longPath);
    EXPECT_EQ(ini.ReadString("Data", "File", ""), longPath.substr(0, 2047));
    EXPECT_NE(readBytes(path).find(longPath), std::string::npos) << "the whole value is stored";
}

TEST_F(IniFileTest, WriteReplacesInPlaceAndLeavesOtherLinesByteForByte)
{
    IniFile ini = withFile("; my settings\r\n"
                           "[WinPos]\r\n"
                           "  TOP = 1\r\n"
                           "Unknown=keep me\r\n"
                           "\r\n"
                           "[Other]\n"
                           "top=2\r\n"
                           "[winpos]\r\n"
                           "Top=3");
    ini.WriteString("winpos", "Top", "250");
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

TEST_F(IniFileTest, MissingKeyGoesAfterTheLastKeyOfItsSection)
{
    IniFile ini = withFile("[WinPos]\r\n"
                           "Top=1\r\n"
                           "; trailing comment\r\n"
                           "\r\n"
                           "[Wave]\r\n"
                           "Chime=a.wav\r\n");
    ini.WriteInteger("WinPos", "Left", -40);
    ini.WriteString("Wave", "Alarm", "");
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
    IniFile ini = withFile("[Data]\r\n[Color]\r\nBack=1\r\n");
    ini.WriteBool("Data", "Flag", true);
    EXPECT_EQ(readBytes(path), "[Data]\r\nFlag=1\r\n[Color]\r\nBack=1\r\n");
}

TEST_F(IniFileTest, MissingSectionGoesAtTheEndAndEndsTheLastLine)
{
    IniFile ini = withFile("[WinPos]\r\nTop=1");
    ini.WriteBool("Data", "Mini", false);
    EXPECT_EQ(readBytes(path), "[WinPos]\r\nTop=1\r\n[Data]\r\nMini=0\r\n");
}

TEST_F(IniFileTest, FileWithLfOnlyGetsLfLines)
{
    IniFile ini = withFile("# hand-edited\n[WinPos]\nTop=1\n");
    ini.WriteInteger("WinPos", "Left", 2);
    ini.WriteString("Wave", "Chime", "c.wav");
    EXPECT_EQ(readBytes(path), "# hand-edited\n[WinPos]\nTop=1\nLeft=2\n[Wave]\nChime=c.wav\n");
}

TEST_F(IniFileTest, FileWithMixedLineEndsGetsCrLfLines)
{
    IniFile ini = withFile("[WinPos]\nTop=1\r\n");
    ini.WriteInteger("WinPos", "Left", 2);
    EXPECT_EQ(readBytes(path), "[WinPos]\nTop=1\r\nLeft=2\r\n");
}

TEST_F(IniFileTest, NewFileGetsSectionsInTheOrderWritten)
{
    IniFile ini(path);
    ini.WriteInteger("WinPos", "Top", 100);
    ini.WriteInteger("WinPos", "Left", 200);
    ini.WriteBool("WinPos", "Mini", true);
    ini.WriteString("Wave", "Chime", "");
    ini.WriteString("Data", "File", "/home/u/kronalo.dat");
    ini.WriteInteger("Color", "Back", static_cast<std::int32_t>(0x8000000Fu));
    EXPECT_EQ(readBytes(path), "[WinPos]\r\nTop=100\r\nLeft=200\r\nMini=1\r\n"
                               "[Wave]\r\nChime=\r\n"
                               "[Data]\r\nFile=/home/u/kronalo.dat\r\n"
                               "[Color]\r\nBack=-2147483633\r\n");
}

TEST_F(IniFileTest, StoreThatFailsNamesTheFile)
{
    const std::string nowhere = folder.file("missing-folder/kronalo.ini");
    IniFile ini(nowhere);
    try {
        ini.WriteString("WinPos", "Top", "1");
        FAIL() << "a store into a missing folder must fail";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find(nowhere), std::string::npos) << failure.what();
    }
}

TEST_F(IniFileTest, ValueWithALineBreakIsRefusedAndTheFileKept)
{
    const std::string before = "[Data]\r\nFile=a.dat\r\n";
    IniFile ini = withFile(before);
    // A file name may hold a newline; written raw it would forge a key of its own.
    EXPECT_THROW(ini.WriteString("Data", "File", "x.dat\r\n[Color]\r\nBack=0"), Failure);
    EXPECT_EQ(readBytes(path), before);

    IniDocument doc = IniDocument::Parse(before);
    doc.Set("Data", "File", "y\nz");
    EXPECT_EQ(doc.Serialize(), before);
}

TEST_F(IniFileTest, UnreadableFileIsNotReplacedByAWrite)
{
    const std::string before = "[WinPos]\r\nTop=1\r\n; keep\r\n";
    withFile(before);
    ::chmod(folder.path().c_str(), 0777);
    ::chmod(path.c_str(), 0222); // writable but not readable
    const std::string result = runUnprivileged([this] {
        IniFile(path).WriteString("WinPos", "Top", "2");
        return std::string("written");
    });
    EXPECT_NE(result, "written");
    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(readBytes(path), before);
}

} // namespace
} // namespace kronalo::test
