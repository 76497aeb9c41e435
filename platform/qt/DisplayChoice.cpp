// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/DisplayChoice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QLibraryInfo>
#include <QStringList>

#include "platform/qt/X11Display.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

namespace {

// A text shorter than the prefix compares unequal, since substr cuts the count to what is there.
bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Unset and set to nothing both come back as "", so callers test only empty().
std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether a Wayland compositor listens where WAYLAND_DISPLAY points.
bool waylandReachable(const std::string& name)
{
    std::string path = name;
    // A bare name is looked up in the runtime directory: "wayland-0" with
    // XDG_RUNTIME_DIR=/run/user/1000 gives /run/user/1000/wayland-0. An absolute path is taken as
    // it stands.
    if (!startsWith(name, "/")) {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    // The copy below takes the closing zero too, so a path exactly as long as sun_path is already
    // one byte too many.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Connecting, rather than looking for the file, tells a listening compositor from a socket
    // file left behind by a dead one. Nothing is sent, and the descriptor is closed either way.
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

bool waylandPluginInstalled()
{
    // Read before the application exists, so not through QCoreApplication::libraryPaths().
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
    // An empty entry, as in "a::b", would otherwise turn into "/platforms" at the root of the file
    // system.
    folders += qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    for (const QString& folder : std::as_const(folders)) {
        const QDir platforms(folder + u"/platforms"_s);
        if (!platforms.entryList({u"libqwayland*.so"_s}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

constexpr const char* kWaylandLimits =
    "kronalo: running on Wayland without X11: the window cannot be placed in the screen corner, "
    "at its stored position or by the layout switch, nor kept above other windows";

} // namespace

std::optional<std::vector<std::string>> choosePlatform(const std::string& named)
{
    // The command line wins over QT_QPA_PLATFORM, as it does in Qt.
    const std::string chosen = named.empty() ? environment("QT_QPA_PLATFORM") : named;
    // Compared by prefix because a platform name may carry more after it, as "wayland-egl" does.
    // Only xcb is tried out here; any other name goes to Qt unchecked.
    if (!chosen.empty()) {
        if (startsWith(chosen, "xcb")) {
            if (const std::string problem = xDisplayProblem(); !problem.empty()) {
                std::fprintf(stderr, "kronalo: no display (%s)\n", problem.c_str());
                return std::nullopt;
            }
        } else if (startsWith(chosen, "wayland")) {
            std::fprintf(stderr, "%s\n", kWaylandLimits);
        }
        // Empty but not nullopt: start, with nothing to add, since Qt finds the same choice in its
        // command line or environment.
        return std::vector<std::string>{};
    }

    // Kept beyond the test because the messages below give the X11 reason as well when Wayland
    // fails too.
    const std::string problem = xDisplayProblem();
    if (problem.empty())
        return std::vector<std::string>{"-platform", "xcb"};
    const std::string wayland = environment("WAYLAND_DISPLAY");
    if (wayland.empty()) {
        std::fprintf(stderr, "kronalo: no display (%s)\n", problem.c_str());
        return std::nullopt;
    }
    if (!waylandReachable(wayland)) {
        std::fprintf(stderr, "kronalo: no display (%s; cannot connect to Wayland display \"%s\")\n", problem.c_str(),
                     wayland.c_str());
        return std::nullopt;
    }
    std::fprintf(stderr, "%s\n", kWaylandLimits);
    if (!waylandPluginInstalled()) {
        std::fprintf(stderr, "kronalo: cannot start: Qt's Wayland platform plugin is not installed "
                             "(Debian package qt6-wayland)\n");
        return std::nullopt;
    }
    return std::vector<std::string>{"-platform", "wayland"};
}

} // namespace kronalo
