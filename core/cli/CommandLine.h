// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: the buttons it can press in the running Kronalo,
// help and version, and Qt's own options, which pass through untouched.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kronalo {

// A main-window button the command line presses.
enum class ButtonAction { StartStop, Reset, Backlight };

struct CommandLine {
    enum class Kind { Run, Help, Version, Error };
    Kind kind = Kind::Run;
    std::vector<ButtonAction> actions; // in the order given
    std::string error;                 // for Kind::Error: what is wrong, for the user
};

// Reads the arguments after the program name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

// The name an action has on the session bus and in the desktop entry ("start-stop").
std::string_view actionName(ButtonAction action);
std::optional<ButtonAction> actionFromName(std::string_view name);

// The text of --help, and the short form printed with an error.
std::string usageText();
std::string shortUsageText();

} // namespace kronalo
