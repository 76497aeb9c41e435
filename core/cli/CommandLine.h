// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: the buttons it can press in the running Kronalo,
// help and version, and Qt's own options. This is the one reading of it: the
// display choice and Qt get Qt's options from here, in the one form Qt reads.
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
    // Qt's own options as Qt reads them, in the order given: one dash, and a
    // value as the next argument ("--platform=xcb" becomes "-platform", "xcb").
    std::vector<std::string> qtArguments;
    // The platform named with -platform, however it was written; empty when none.
    std::string platform;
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
