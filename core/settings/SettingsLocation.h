// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file lives: beside the program when a file there that this
// user may write already exists (a portable copy), otherwise in the user's
// configuration folder.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kronalo {

// What the choice needs to know about the file system; tests answer it from a table.
struct PathProbe {
    std::function<bool(const std::string& path)> isFile;     // a regular file is there
    std::function<bool(const std::string& path)> exists;     // anything is there
    std::function<bool(const std::string& path)> isWritable; // it exists and this user may write it
};

// The probe of the running system (POSIX; as root, what the kernel lets root do).
PathProbe systemPathProbe();

struct SettingsLocation {
    std::string settingsPath;
    std::string defaultDataFile; // the settings path with ".dat"
    // The folder the first save creates (the user's configuration folder), or empty.
    std::string folderToCreate;
    // False when the settings cannot be saved anywhere: nothing is written then.
    bool writable = false;
};

// The rule, decided once at start-up. exePath is the program's full path as it
// started; xdgConfigHome and home are the environment's values ("" when unset).
SettingsLocation chooseSettingsLocation(std::string_view exePath, const PathProbe& probe,
                                        std::string_view xdgConfigHome, std::string_view home);

// Creates the folder the first save needs (and the missing ones above it, for
// this user only, mode 0700, as the XDG rules ask); failures are left
// for the save itself to meet.
void makeSettingsFolder(const SettingsLocation& location);

} // namespace kronalo
