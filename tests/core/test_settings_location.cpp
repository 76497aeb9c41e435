// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file lives, for the places a program is found in: a build,
// a copy in the home folder, a per-user and a system-wide installation, as an
// ordinary user and as root.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "core/settings/SettingsLocation.h"

namespace kronalo::test {
namespace {

// Each row describes a made-up file system, the user's environment and the settings place that
// must come out of them. ChoosesThePlace wraps the row's sets in the three callbacks of a
// PathProbe, hands that to chooseSettingsLocation with the row's paths, and compares the four
// fields of the result. The probe answers from the sets alone, so an answer does not depend on the
// machine or the user running the test. A new situation needs just a new row in the instantiation
// at the end.
struct LocationCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // Full path of the program. The file beside it is this path plus ".ini": "/usr/bin/kronalo"
    // goes with "/usr/bin/kronalo.ini".
    std::string exe;
    std::set<std::string> files;    // regular files that exist
    std::set<std::string> folders;  // folders that exist ("/" always does)
    // A path listed here but in neither set above has no effect, because the probe asks for
    // existence first.
    std::set<std::string> writable; // of those, the ones this user may write
    // Empty stands for an unset variable; a relative value such as "cfg" must give the same result
    // as an empty one.
    std::string xdgConfigHome;
    // Empty means that no home folder is known.
    std::string home;
    // Must end in ".ini", since the test derives the data file's name by cutting four characters.
    std::string expectedPath;
    // Empty when the file beside the program is the answer. Otherwise it is the folder holding the
    // settings file, even where that folder already exists, as in the "/x/kronalo" row.
    std::string expectedFolderToCreate;
    bool expectedWritable;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// LocationCase; without it a failing row would be shown as raw bytes.
void PrintTo(const LocationCase& c, std::ostream* os)
{
    *os << c.name;
}

class SettingsLocationTest : public ::testing::TestWithParam<LocationCase> {};

// Runs once per row, and the EXPECT checks let one run report every field that differs.
TEST_P(SettingsLocationTest, ChoosesThePlace)
{
    const LocationCase& c = GetParam();
    PathProbe probe;
    // A folder's path gives false here, while the next callback accepts files and folders alike.
    probe.isFile = [&](const std::string& p) { return c.files.contains(p); };
    // The root exists in every row, so a search upward through parent folders has an end. It is
    // not writable in the rows, as none lists it.
    probe.exists = [&](const std::string& p) { return p == "/" || c.files.contains(p) || c.folders.contains(p); };
    // Calls back into this very probe object through a reference, so the probe must outlive each
    // use of the callback, and exists must be set before the first call.
    probe.isWritable = [&](const std::string& p) { return probe.exists(p) && c.writable.contains(p); };

    const SettingsLocation location = chooseSettingsLocation(c.exe, probe, c.xdgConfigHome, c.home);
    EXPECT_EQ(location.settingsPath, c.expectedPath);
    // The chime list's default keeps following the settings file.
    const std::string stem = c.expectedPath.substr(0, c.expectedPath.size() - 4);
    // For "/x/kronalo/kronalo.ini" the stem is "/x/kronalo/kronalo" and the data file
    // "/x/kronalo/kronalo.dat".
    EXPECT_EQ(location.defaultDataFile, stem + ".dat");
    EXPECT_EQ(location.folderToCreate, c.expectedFolderToCreate);
    EXPECT_EQ(location.writable, c.expectedWritable);
}

// Folders for rows with an ordinary user whose ".config" exists. The "kronalo" folder below it is
// left out on purpose of the table: those rows that land there expect it as the folder to create.
const std::set<std::string> kHomeFolders = {"/usr", "/usr/bin", "/home", "/home/u", "/home/u/.config"};

// The rows fix an order of choice. A writable file beside the program wins, even in an unwritable
// folder; a writable program folder without such a file does not. Next comes the config folder,
// from an absolute xdgConfigHome or else home plus "/.config". With "/home/u/a/b" missing, the
// writable "/home/u" above it is enough for true, whereas the existing but unwritable "/ro" gives
// false. With neither variable set, the path beside the program is returned with writable false,
// although "/usr/bin" is writable in that row.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLocationTest,
    ::testing::Values(LocationCase{"AWritableBuildFolderWithoutAFileUsesTheConfigFolder",
                                   "/home/u/src/build/kronalo",
                                   {},
                                   {"/home", "/home/u", "/home/u/src", "/home/u/src/build"},
                                   {"/home/u", "/home/u/src/build"},
                                   "",
                                   "/home/u",
                                   "/home/u/.config/kronalo/kronalo.ini",
                                   "/home/u/.config/kronalo",
                                   true},
                      LocationCase{"ABuildFoldersExistingFileKeepsWorking",
                                   "/home/u/src/build/kronalo",
                                   {"/home/u/src/build/kronalo.ini"},
                                   {"/home", "/home/u", "/home/u/src", "/home/u/src/build"},
                                   {"/home/u", "/home/u/src/build", "/home/u/src/build/kronalo.ini"},
                                   "",
                                   "/home/u",
                                   "/home/u/src/build/kronalo.ini",
                                   "",
                                   true},
                      LocationCase{"RootNeverWritesIntoTheSystemFolder",
                                   "/usr/bin/kronalo",
                                   {},
                                   {"/usr", "/usr/bin", "/root"},
                                   {"/usr", "/usr/bin", "/root"},
                                   "",
                                   "/root",
                                   "/root/.config/kronalo/kronalo.ini",
                                   "/root/.config/kronalo",
                                   true},
                      LocationCase{"APerUserInstallUsesTheConfigFolder",
                                   "/home/u/.local/bin/kronalo",
                                   {},
                                   {"/home", "/home/u", "/home/u/.local", "/home/u/.local/bin", "/home/u/.config"},
                                   {"/home/u", "/home/u/.local/bin", "/home/u/.config"},
                                   "",
                                   "/home/u",
                                   "/home/u/.config/kronalo/kronalo.ini",
                                   "/home/u/.config/kronalo",
                                   true},
                      LocationCase{"FileBesideAnUnwritableProgramWins",
                                   "/usr/bin/kronalo",
                                   {"/usr/bin/kronalo.ini"},
                                   kHomeFolders,
                                   {"/usr/bin/kronalo.ini", "/home/u/.config"},
                                   "",
                                   "/home/u",
                                   "/usr/bin/kronalo.ini",
                                   "",
                                   true},
                      LocationCase{"AReadOnlyFileBesideTheProgramIsPassedOver",
                                   "/usr/bin/kronalo",
                                   {"/usr/bin/kronalo.ini"},
                                   kHomeFolders,
                                   {"/home/u/.config"},
                                   "",
                                   "/home/u",
                                   "/home/u/.config/kronalo/kronalo.ini",
                                   "/home/u/.config/kronalo",
                                   true},
                      LocationCase{"InstalledUsesTheConfigFolder",
                                   "/usr/bin/kronalo",
                                   {},
                                   kHomeFolders,
                                   {"/home/u/.config"},
                                   "/home/u/.config",
                                   "/home/u",
                                   "/home/u/.config/kronalo/kronalo.ini",
                                   "/home/u/.config/kronalo",
                                   true},
                      LocationCase{"UnsetXdgConfigHomeMeansHomeConfig",
                                   "/usr/bin/kronalo",
                                   {},
                                   kHomeFolders,
                                   {"/home/u/.config"},
                                   "",
                                   "/home/u",
                                   "/home/u/.config/kronalo/kronalo.ini",
                                   "/home/u/.config/kronalo",
                                   true},
                      LocationCase{"RelativeXdgConfigHomeIsIgnored",
                                   "/usr/bin/kronalo",
                                   {},
                                   kHomeFolders,
                                   {"/home/u/.config"},
                                   "cfg",
                                   "/home/u",
                                   "/home/u/.config/kronalo/kronalo.ini",
                                   "/home/u/.config/kronalo",
                                   true},
                      LocationCase{"MissingConfigFoldersAreMadeUnderAWritableHome",
                                   "/usr/bin/kronalo",
                                   {},
                                   {"/usr", "/usr/bin", "/home", "/home/u"},
                                   {"/home/u"},
                                   "/home/u/a/b",
                                   "/home/u",
                                   "/home/u/a/b/kronalo/kronalo.ini",
                                   "/home/u/a/b/kronalo",
                                   true},
                      LocationCase{"ExistingConfigFileIsUsed",
                                   "/usr/bin/kronalo",
                                   {"/x/kronalo/kronalo.ini"},
                                   {"/usr", "/usr/bin", "/x", "/x/kronalo"},
                                   {"/x/kronalo/kronalo.ini"},
                                   "/x",
                                   "",
                                   "/x/kronalo/kronalo.ini",
                                   "/x/kronalo",
                                   true},
                      LocationCase{"NeitherPlaceWritable",
                                   "/usr/bin/kronalo",
                                   {},
                                   {"/usr", "/usr/bin", "/ro"},
                                   {},
                                   "/ro",
                                   "",
                                   "/ro/kronalo/kronalo.ini",
                                   "/ro/kronalo",
                                   false},
                      LocationCase{"NoHomeAtAllSavesNowhere",
                                   "/usr/bin/kronalo",
                                   {},
                                   {"/usr", "/usr/bin"},
                                   {"/usr/bin"},
                                   "",
                                   "",
                                   "/usr/bin/kronalo.ini",
                                   "",
                                   false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kronalo::test
