// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SettingsLocation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/settings/PathRule.h"

namespace kronalo {

namespace {

std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whether a file could be made at path: the nearest folder that exists on the
// way up must be writable, the missing ones below it being created by the save.
bool canCreate(const std::string& path, const PathProbe& probe)
{
    std::string folder = parentOf(path);
    while (!probe.exists(folder)) {
        const std::string up = parentOf(folder);
        if (up == folder)
            return false;
        folder = up;
    }
    return probe.isWritable(folder);
}

SettingsLocation at(std::string path, std::string folderToCreate, bool writable)
{
    SettingsLocation location;
    location.defaultDataFile = replaceExtension(path, ".dat");
    location.settingsPath = std::move(path);
    location.folderToCreate = std::move(folderToCreate);
    location.writable = writable;
    return location;
}

} // namespace

void makeSettingsFolder(const SettingsLocation& location)
{
    const std::string& folder = location.folderToCreate;
    if (folder.empty())
        return;
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string step = folder.substr(0, slash);
        ::mkdir(step.c_str(), 0700); // an existing folder is fine
        if (slash == std::string::npos)
            return;
    }
}

PathProbe systemPathProbe()
{
    PathProbe probe;
    probe.isFile = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    probe.exists = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    };
    // The effective user, as the later open() will be checked.
    probe.isWritable = [](const std::string& path) {
        return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
    };
    return probe;
}

SettingsLocation chooseSettingsLocation(std::string_view exePath, const PathProbe& probe,
                                        std::string_view xdgConfigHome, std::string_view home)
{
    // A file beside the program that this user may write makes a portable copy:
    // putting one there chooses it, and a build's existing file keeps working.
    // A folder that is merely writable does not: root may write /usr/bin, and a
    // per-user install in ~/.local/bin belongs in the configuration folder too.
    std::string beside;
    if (!exePath.empty()) {
        beside = replaceExtension(exePath, ".ini");
        if (probe.isFile(beside) && probe.isWritable(beside))
            return at(beside, {}, true);
    }

    // A relative XDG_CONFIG_HOME is ignored, as freedesktop.org's XDG rules say.
    std::string config;
    if (!xdgConfigHome.empty() && xdgConfigHome.front() == '/')
        config = xdgConfigHome;
    else if (!home.empty() && home.front() == '/')
        config = std::string(home) + "/.config";
    if (config.empty())
        return at(beside, {}, false);

    std::string folder = config + "/kronalo";
    std::string path = folder + "/kronalo.ini";
    const bool writable = probe.isFile(path) ? probe.isWritable(path) : canCreate(path, probe);
    return at(std::move(path), std::move(folder), writable);
}

} // namespace kronalo
