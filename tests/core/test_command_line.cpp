// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: the buttons it presses, help and version, and Qt's own
// options passing through while anything else is refused.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/cli/CommandLine.h"

namespace kronalo::test {
namespace {

using Kind = CommandLine::Kind;
using Args = std::vector<std::string>;
using Actions = std::vector<ButtonAction>;

struct CliCase {
    const char* name;
    Args args;
    Kind kind;
    Actions actions;
};

void PrintTo(const CliCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLineTest : public ::testing::TestWithParam<CliCase> {};

TEST_P(CommandLineTest, Reads)
{
    const CommandLine cli = parseCommandLine(GetParam().args);
    EXPECT_EQ(cli.kind, GetParam().kind) << cli.error;
    EXPECT_EQ(cli.actions, GetParam().actions);
    EXPECT_EQ(cli.error.empty(), GetParam().kind != Kind::Error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    ::testing::Values(
        CliCase{"Nothing", {}, Kind::Run, {}},
        CliCase{"StartStop", {"--start-stop"}, Kind::Run, {ButtonAction::StartStop}},
        CliCase{"ActionsInOrder",
                {"--reset", "--backlight", "--start-stop"},
                Kind::Run,
                {ButtonAction::Reset, ButtonAction::Backlight, ButtonAction::StartStop}},
        CliCase{"HelpWins", {"--start-stop", "--help"}, Kind::Help, {}}, CliCase{"ShortHelp", {"-h"}, Kind::Help, {}},
        CliCase{"Version", {"--version"}, Kind::Version, {}},
        CliCase{"QtPlatformWithValue", {"-platform", "xcb", "--start-stop"}, Kind::Run, {ButtonAction::StartStop}},
        CliCase{
            "QtOptionsWithTwoDashesAndEquals", {"--platform", "offscreen", "-style=Fusion", "-reverse"}, Kind::Run, {}},
        CliCase{"QtDisplayAndGeometry", {"-display", ":1", "-geometry", "+0+0", "-sync"}, Kind::Run, {}},
        CliCase{"UnknownOption", {"--start"}, Kind::Error, {}},
        CliCase{"UnknownAfterAnAction", {"--reset", "-x"}, Kind::Error, {}},
        CliCase{"SingleDashActionIsNotOurs", {"-start-stop"}, Kind::Error, {}},
        CliCase{"StrayArgument", {"file.dat"}, Kind::Error, {}}, CliCase{"LoneDash", {"-"}, Kind::Error, {}},
        CliCase{"QtValueMissing", {"-platform"}, Kind::Error, {}},
        CliCase{"QtValueEmptyAfterEquals", {"-platform="}, Kind::Error, {}},
        CliCase{"FlagGivenAValue", {"-reverse=1"}, Kind::Error, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Qt's options reach the display choice and Qt in the one form Qt reads,
// however they were written.
struct QtOptionCase {
    const char* name;
    Args args;
    Args qtArguments;
    const char* platform;
};

void PrintTo(const QtOptionCase& c, std::ostream* os)
{
    *os << c.name;
}

class QtOptionsTest : public ::testing::TestWithParam<QtOptionCase> {};

TEST_P(QtOptionsTest, AreHandedOnAsQtReadsThem)
{
    const CommandLine cli = parseCommandLine(GetParam().args);
    ASSERT_EQ(cli.kind, Kind::Run) << cli.error;
    EXPECT_EQ(cli.qtArguments, GetParam().qtArguments);
    EXPECT_EQ(cli.platform, GetParam().platform);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QtOptionsTest,
    ::testing::Values(
        QtOptionCase{"PlatformApart", {"-platform", "xcb"}, {"-platform", "xcb"}, "xcb"},
        QtOptionCase{"PlatformAfterEquals", {"-platform=offscreen"}, {"-platform", "offscreen"}, "offscreen"},
        QtOptionCase{"TwoDashesAndEquals", {"--platform=offscreen"}, {"-platform", "offscreen"}, "offscreen"},
        QtOptionCase{"TwoDashesApart", {"--platform", "wayland"}, {"-platform", "wayland"}, "wayland"},
        QtOptionCase{"OthersInOrder",
                     {"-style=Fusion", "--reverse", "-display", ":1"},
                     {"-style", "Fusion", "-reverse", "-display", ":1"},
                     ""},
        QtOptionCase{"DebuggerKeepsItsEquals", {"--qmljsdebugger=port:1234"}, {"-qmljsdebugger=port:1234"}, ""},
        QtOptionCase{"OursStayOurs", {"--start-stop", "--reset"}, {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLineNames, RoundTrip)
{
    for (ButtonAction action : {ButtonAction::StartStop, ButtonAction::Reset, ButtonAction::Backlight})
        EXPECT_EQ(actionFromName(actionName(action)), action);
    EXPECT_EQ(actionName(ButtonAction::StartStop), "start-stop");
    EXPECT_EQ(actionFromName("quit"), std::nullopt);
}

// Every option the parser accepts is listed in the help, the short form included.
TEST(CommandLineHelp, ListsEveryOptionItAccepts)
{
    const std::string help = usageText();
    for (const std::string option : {"-h", "--help", "--version", "--start-stop", "--reset", "--backlight"}) {
        EXPECT_NE(help.find(" " + option), std::string::npos) << option;
        EXPECT_NE(parseCommandLine({option}).kind, Kind::Error) << option;
    }
}

} // namespace
} // namespace kronalo::test
