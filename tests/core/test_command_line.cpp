// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: the buttons it presses, help and version, and Qt's own
// options passing through while anything else is refused.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/cli/CommandLine.h"
#include "core/cli/Help.h"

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
    // Actions are dropped when the line is not a plain run: "--start-stop --help" gives Help and
    // no actions, and "--reset -x" gives Error and none, so no button gets pressed for a line that
    // was refused half-way.
    EXPECT_EQ(cli.actions, GetParam().actions);
    // The error text is there exactly when the kind is Error.
    EXPECT_EQ(cli.error.empty(), GetParam().kind != Kind::Error);
}

// The program's own options need two dashes, so "-start-stop" is refused, while Qt's are taken
// with one or two. An option with a value takes it from the next argument or from after the "=",
// so xcb in "-platform xcb" is not a stray argument. A missing or empty value is an error, as is a
// value for a flag such as -reverse.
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
    // Empty when the line names no platform; when it does, the option is still handed on in
    // qtArguments as well.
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

// "--platform=offscreen" loses one dash and is split at the "=" into two arguments, "-platform"
// and "offscreen", and the value is also kept as the platform. qmljsdebugger is the exception: it
// loses the dash but stays one argument with its "=". The program's own actions are left out, so
// Qt does not see them.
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
    // The loop goes over a list written by hand, so a new action has to be added here to be
    // checked.
    for (ButtonAction action : {ButtonAction::StartStop, ButtonAction::Reset, ButtonAction::Backlight})
        EXPECT_EQ(actionFromName(actionName(action)), action);
    EXPECT_EQ(actionName(ButtonAction::StartStop), "start-stop");
    // An unknown name gives nullopt rather than some default action.
    EXPECT_EQ(actionFromName("quit"), std::nullopt);
}

// Every option the parser accepts is listed in the help, the short form included,
// in either language.
TEST(CommandLineHelp, ListsEveryOptionItAccepts)
{
    for (const HelpLanguage language : {HelpLanguage::English, HelpLanguage::Japanese}) {
        const std::string help = helpText(language);
        for (const std::string option : {"-h", "--help", "--version", "--start-stop", "--reset", "--backlight"}) {
            // The leading space matters: "-h" alone is also found inside "--help", so the check
            // would pass with the short form missing from the text.
            EXPECT_NE(help.find(" " + option), std::string::npos) << option;
            EXPECT_NE(parseCommandLine({option}).kind, Kind::Error) << option;
        }
    }
    EXPECT_EQ(helpText(HelpLanguage::English), usageText());
    EXPECT_NE(helpText(HelpLanguage::Japanese).find("使い方"), std::string::npos);
}

struct HelpLanguageCase {
    const char* name;
    // Reaches helpLanguage through a lookup function, so a row need not change the environment of
    // the process.
    std::map<std::string, std::string> environment;
    HelpLanguage language;
};

void PrintTo(const HelpLanguageCase& c, std::ostream* os)
{
    *os << c.name;
}

class HelpLanguageTest : public ::testing::TestWithParam<HelpLanguageCase> {};

TEST_P(HelpLanguageTest, FollowsTheLocale)
{
    const auto& environment = GetParam().environment;
    // Answers as getenv does: null for a variable that is not set, and a pointer to an empty text
    // for one set to nothing, which the EmptyLcAllIsUnset row depends on. The pointers lead into
    // the parameter's map, which outlives the call.
    const auto variable = [&environment](const char* name) -> const char* {
        const auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(helpLanguage(variable), GetParam().language);
}

using Env = std::map<std::string, std::string>;
constexpr auto kEnglish = HelpLanguage::English;
constexpr auto kJapanese = HelpLanguage::Japanese;

// The locale comes from LC_ALL, then LC_MESSAGES, then LANG, and an empty LC_ALL counts as unset.
// LANGUAGE goes before it, but not when the locale is C or missing: "fr_FR:en" skips French, for
// which there is no text, and settles on English, while "fr:de" offers nothing and leaves
// ja_JP.UTF-8 to decide. The codeset counts too: ja_JP.eucJP gives English, and so does an
// LC_CTYPE of ja_JP.SJIS beside Japanese messages.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelpLanguageTest,
    ::testing::Values(
        HelpLanguageCase{"NothingSet", {}, kEnglish},
        HelpLanguageCase{"JapaneseLang", Env{{"LANG", "ja_JP.UTF-8"}}, kJapanese},
        HelpLanguageCase{"JapaneseWithoutCountryOrCodeset", Env{{"LANG", "ja"}}, kJapanese},
        HelpLanguageCase{"LowerCaseCodeset", Env{{"LANG", "ja_JP.utf8"}}, kJapanese},
        HelpLanguageCase{"EnglishLang", Env{{"LANG", "en_US.UTF-8"}}, kEnglish},
        HelpLanguageCase{"OtherLanguage", Env{{"LANG", "de_DE.UTF-8"}}, kEnglish},
        HelpLanguageCase{"EmptyLcAllIsUnset", Env{{"LC_ALL", ""}, {"LANG", "ja_JP.UTF-8"}}, kJapanese},
        HelpLanguageCase{"LcAllOverLang", Env{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, kEnglish},
        HelpLanguageCase{"LcMessagesOverLang", Env{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_GB.UTF-8"}}, kJapanese},
        HelpLanguageCase{"LcAllOverLcMessages", Env{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}},
                         kEnglish},
        HelpLanguageCase{"LanguageListFirst", Env{{"LANGUAGE", "ja:en"}, {"LANG", "en_US.UTF-8"}}, kJapanese},
        HelpLanguageCase{"LanguageListSkipsWhatHasNoText", Env{{"LANGUAGE", "fr_FR:en"}, {"LANG", "ja_JP.UTF-8"}},
                         kEnglish},
        HelpLanguageCase{"LanguageListWithNothingKnownLeavesTheLocale",
                         Env{{"LANGUAGE", "fr:de"}, {"LANG", "ja_JP.UTF-8"}}, kJapanese},
        HelpLanguageCase{"LanguageIgnoredInTheCLocale", Env{{"LANGUAGE", "ja"}, {"LANG", "C"}}, kEnglish},
        HelpLanguageCase{"LanguageIgnoredWithoutALocale", Env{{"LANGUAGE", "ja"}}, kEnglish},
        HelpLanguageCase{"LegacyCodesetGetsEnglish", Env{{"LANG", "ja_JP.eucJP"}}, kEnglish},
        HelpLanguageCase{"LegacyCharactersWithJapaneseMessages",
                         Env{{"LC_CTYPE", "ja_JP.SJIS"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, kEnglish}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kronalo::test
