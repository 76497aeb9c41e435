// SPDX-License-Identifier: GPL-3.0-or-later
// Which display platform Qt is to start on, decided before Qt reads the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kronalo {

// Picks the platform before Qt does. On Wayland a program can neither place its
// window nor keep it above others, so X11 (Xwayland in a Wayland session) is
// taken whenever it can be reached. Without any display Qt would abort with a
// long message of its own; one clear line is more use to someone who started
// the program from a shell. `named` is the platform the command line names
// (CommandLine::platform, empty when none). Returns the arguments to add to
// Qt's, or nothing when the program cannot start (the reason is printed already).
std::optional<std::vector<std::string>> choosePlatform(const std::string& named);

} // namespace kronalo
