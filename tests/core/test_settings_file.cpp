// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file on its own: the names it gives the paths it holds, what a
// save writes back, and when it writes nothing at all.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/io/AtomicFile.h"
#include "core/settings/SettingsFile.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempFolder.h"

namespace kronalo::test {
namespace {

// 練習 in Shift-JIS, as a settings file edited on an older system holds it.
const std::string kPracticeSjis = "\x97\xfb\x8f\x4b";
const std::string kPracticeUtf8 = "練習";

class SettingsFileTest : public ::testing::Test {
protected:
    // A settings file in the folder, its data file beside it by default.
    SettingsFile file() { return fileIn(folder.path()); }
    SettingsFile fileIn(const std::string& dir)
    {
        SettingsLocation location;
        location.settingsPath = ini;
        location.defaultDataFile = dir + "/kronalo.dat";
        location.writable = true;
        return SettingsFile(location, [this](std::string_view bytes) { return platform.textAsShown(bytes); });
    }
    static ino_t inodeOf(const std::string& path)
    {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ino;
    }
    // The folder's path with "@" in the text.
    std::string expand(std::string text) const
    {
        for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at + 1))
            text.replace(at, 1, folder.path());
        return text;
    }

    FakePlatform platform;
    TempFolder folder;
    std::string ini = folder.file("kronalo.ini");
};

// What load gives for a path the file holds, and what a save that changed
// nothing writes back: the bytes as they were. "@" stands for the folder.
struct PathCase {
    const char* name;
    std::string stored;             // the value of [Data] File
    std::vector<std::string> files; // the files that exist
    std::string given;              // the data file load gives
};

void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class StoredPathTest : public SettingsFileTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(StoredPathTest, IsOpenedAsShownAndWrittenBackByteForByte)
{
    const PathCase& c = GetParam();
    const std::string bytes = "[Data]\r\nFile=" + expand(c.stored) + "\r\n";
    folder.write("kronalo.ini", bytes);
    for (const std::string& name : c.files)
        folder.write(name, "08:00:00=a\r\n");

    SettingsFile settings = file();
    const std::optional<SettingValues> values = settings.load();
    ASSERT_TRUE(values);
    EXPECT_EQ(values->text(SettingId::DataFile), expand(c.given));

    settings.save(*values);
    EXPECT_NE(readBytes(ini).find("File=" + expand(c.stored) + "\r\n"), std::string::npos) << readBytes(ini);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, StoredPathTest,
    ::testing::Values(
        PathCase{"Utf8", "@/" + kPracticeUtf8 + ".dat", {kPracticeUtf8 + ".dat"}, "@/" + kPracticeUtf8 + ".dat"},
        PathCase{"ShiftJisNamingAFileAsShown",
                 "@/" + kPracticeSjis + ".dat",
                 {kPracticeUtf8 + ".dat"},
                 "@/" + kPracticeUtf8 + ".dat"},
        PathCase{"ShiftJisNamingAFileOfThoseVeryBytes",
                 "@/" + kPracticeSjis + ".dat",
                 {kPracticeSjis + ".dat", kPracticeUtf8 + ".dat"},
                 "@/" + kPracticeSjis + ".dat"},
        PathCase{"ShiftJisNamingNothing", "@/" + kPracticeSjis + ".dat", {}, "@/" + kPracticeSjis + ".dat"},
        PathCase{"EmptyIsTheDefaultAndStaysEmpty", "", {}, "@/kronalo.dat"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, TheSoundsAreOpenedAsShownToo)
{
    folder.write(kPracticeUtf8 + ".wav", "RIFF");
    folder.write("kronalo.ini",
                 expand("[Wave]\r\nChime=@/" + kPracticeSjis + ".wav\r\nAlarm=@/" + kPracticeSjis + ".wav\r\n"));
    const std::optional<SettingValues> values = file().load();
    ASSERT_TRUE(values);
    EXPECT_EQ(values->text(SettingId::ChimeWave), expand("@/" + kPracticeUtf8 + ".wav"));
    EXPECT_EQ(values->text(SettingId::AlarmWave), expand("@/" + kPracticeUtf8 + ".wav"));
}

// A portable copy moved to another folder finds the data file beside it there.
TEST_F(SettingsFileTest, AnEmptyDataFileFollowsTheCopyToAnotherFolder)
{
    folder.write("kronalo.ini", "[Data]\r\nFile=\r\n");
    SettingsFile here = file();
    here.save(*here.load());
    EXPECT_EQ(fileIn("/media/stick/kronalo").load()->text(SettingId::DataFile), "/media/stick/kronalo/kronalo.dat");
}

TEST_F(SettingsFileTest, AChangedPathIsWrittenAsChanged)
{
    folder.write("kronalo.ini", "[Data]\r\nFile=\r\n[Wave]\r\nChime=" + kPracticeSjis + "\r\n");
    SettingsFile settings = file();
    SettingValues values = *settings.load();
    values.setText(SettingId::DataFile, "/d/other.dat");
    values.setText(SettingId::ChimeWave, "/s/" + kPracticeUtf8 + ".wav");
    settings.save(values);
    const std::string bytes = readBytes(ini);
    EXPECT_TRUE(bytes.starts_with("[Data]\r\nFile=/d/other.dat\r\n")) << bytes;
    EXPECT_NE(bytes.find("[Wave]\r\nChime=/s/" + kPracticeUtf8 + ".wav\r\n"), std::string::npos) << bytes;
}

// Rewritten with its own bytes, the file would look changed to backup and sync tools.
TEST_F(SettingsFileTest, ASaveThatChangesNoByteLeavesTheFileAlone)
{
    folder.write("kronalo.ini", "");
    SettingsFile settings = file();
    SettingValues values = *settings.load();
    values.setInteger(SettingId::Top, 10);
    values.setInteger(SettingId::Left, 20);
    settings.save(values);
    const std::string written = readBytes(ini);
    const ino_t inode = inodeOf(ini);

    settings.save(values);
    EXPECT_EQ(inodeOf(ini), inode) << "not replaced";
    EXPECT_EQ(readBytes(ini), written);

    values.setInteger(SettingId::Top, 11);
    settings.save(values);
    EXPECT_NE(readBytes(ini), written);
}

TEST_F(SettingsFileTest, NoFileGivesNothingAndTheFirstSaveMakesOne)
{
    SettingsFile settings = file();
    EXPECT_FALSE(settings.load());
    settings.save(SettingValues{});
    EXPECT_NE(readBytes(ini).find("[Color]"), std::string::npos);
}

TEST_F(SettingsFileTest, AnUnwritableFolderIsGivenUpSilently)
{
    SettingsLocation location;
    location.settingsPath = "/proc/kronalo.ini"; // no settings file can be made there
    location.writable = true;
    SettingsFile(location, nullptr).save(SettingValues{});
    EXPECT_FALSE(io::isExistingFile(location.settingsPath));
}

TEST_F(SettingsFileTest, AnUnreadableFileIsNotReplaced)
{
    // Replacing it would lose every line but the eleven keys.
    const std::string before = "[WinPos]\r\nTop=1\r\n; keep\r\n";
    folder.write("kronalo.ini", before);
    ::chmod(folder.path().c_str(), 0777);
    ::chmod(ini.c_str(), 0222); // writable but not readable
    const std::string result = runUnprivileged([this] {
        file().save(SettingValues{});
        return std::string("saved");
    });
    EXPECT_EQ(result, "saved");
    ::chmod(ini.c_str(), 0644);
    EXPECT_EQ(readBytes(ini), before);
}

} // namespace
} // namespace kronalo::test
