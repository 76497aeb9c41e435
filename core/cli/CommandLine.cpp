// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/cli/CommandLine.h"

#include <array>
#include <utility>

namespace kronalo {

namespace {

// Sorts the program's arguments into button presses, help or version requests, and options handed
// on to Qt. parseCommandLine goes through them once from left to right, and the first argument it
// cannot place turns the whole result into an error. One action table serves the lookups in both
// directions, so the name an action gives out is also the name read back. Qt's options are matched
// without their dashes against two lists, one for those with a value and one for flags.
constexpr std::array<std::pair<ButtonAction, std::string_view>, 3> kActions = {{
    {ButtonAction::StartStop, "start-stop"},
    {ButtonAction::Reset, "reset"},
    {ButtonAction::Backlight, "backlight"},
}};

// The options Qt's application object and its X11 platform read themselves.
// They take one or two dashes, and those with a value take it as the next
// argument or after "=". Qt itself reads most of them with one dash and the
// value apart only, so they are handed to it in that form.
constexpr std::array<std::string_view, 16> kQtValueOptions = {"platform",
                                                              "platformpluginpath",
                                                              "platformtheme",
                                                              "plugin",
                                                              "qwindowgeometry",
                                                              "geometry",
                                                              "qwindowtitle",
                                                              "title",
                                                              "qwindowicon",
                                                              "icon",
                                                              "session",
                                                              "style",
                                                              "stylesheet",
                                                              "display",
                                                              "name",
                                                              "visual"};
constexpr std::array<std::string_view, 7> kQtFlagOptions = {"reverse", "widgetcount", "testability",  "nograb",
                                                            "dograb",  "sync",        "qmljsdebugger"};

// The size is a template parameter so that both option lists, of different lengths, share this
// search. The match is exact, letter case included.
template<std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name)
{
    for (std::string_view entry : list) {
        if (entry == name)
            return true;
    }
    return false;
}

} // namespace

// The view points to a string literal and stays valid for the whole run. An action without a row
// in kActions gets an empty name, so a new ButtonAction needs a row there.
std::string_view actionName(ButtonAction action)
{
    for (const auto& [a, name] : kActions) {
        if (a == action)
            return name;
    }
    return {};
}

std::optional<ButtonAction> actionFromName(std::string_view name)
{
    for (const auto& [action, n] : kActions) {
        if (n == name)
            return action;
    }
    return std::nullopt;
}

CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine result;
    bool help = false;
    bool version = false;
    // Empties whatever was gathered before the bad argument, so a caller cannot act on half a
    // command line: "--reset --bogus" carries no Reset. The lambda changes result in place and
    // returns a copy of it.
    auto fail = [&result](std::string error) {
        result.kind = CommandLine::Kind::Error;
        result.error = std::move(error);
        result.actions.clear();
        result.qtArguments.clear();
        result.platform.clear();
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Only noted here, and the loop goes on, so an argument that cannot be placed is still an
        // error after --help.
        if (arg == "--help" || arg == "-h") {
            help = true;
            continue;
        }
        if (arg == "--version") {
            version = true;
            continue;
        }
        // Actions need two dashes; "-reset" falls through to the Qt lists and ends as an unknown
        // option. Repeats are kept, so "--reset --reset" gives two actions.
        if (arg.starts_with("--")) {
            if (const auto action = actionFromName(arg.substr(2))) {
                result.actions.push_back(*action);
                continue;
            }
        }
        // The size test comes first because an argument may be empty, where arg[0] would not be a
        // character of it. A lone "-" is refused here too.
        if (arg.size() < 2 || arg[0] != '-')
            return fail("unexpected argument '" + std::string(arg) + "'");
        std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
        const auto equals = name.find('=');
        const bool inlineValue = equals != std::string_view::npos;
        if (inlineValue)
            name = name.substr(0, equals);
        if (listed(kQtValueOptions, name)) {
            std::string value;
            // Cut at the first "=", so "--title=a=b" gives the value "a=b". It is taken from arg
            // because name has already lost its value.
            if (inlineValue)
                value = arg.substr(arg.find('=') + 1);
            else if (++i < args.size())
                value = args[i];
            if (value.empty())
                return fail("option '" + std::string(arg) + "' needs a value");
            // Copied before the value is moved away below. When the option is repeated the last
            // platform stays here, while qtArguments keeps them all.
            if (name == "platform")
                result.platform = value;
            result.qtArguments.push_back("-" + std::string(name));
            result.qtArguments.push_back(std::move(value));
            continue;
        }
        // A flag with a value, such as "--sync=1", falls through to the unknown option error. For
        // qmljsdebugger the text from the name onward is kept, so "--qmljsdebugger=x" becomes
        // "-qmljsdebugger=x".
        if (listed(kQtFlagOptions, name) && (!inlineValue || name == "qmljsdebugger")) {
            // The debugger's settings come after "=", the only form Qt reads for it.
            result.qtArguments.push_back("-"
                                         + std::string(name == "qmljsdebugger" ? arg.substr(arg.find(name)) : name));
            continue;
        }
        return fail("unknown option '" + std::string(arg) + "'");
    }
    // Decided after the loop, so help wins over version in either order.
    if (help)
        result.kind = CommandLine::Kind::Help;
    else if (version)
        result.kind = CommandLine::Kind::Version;
    // Help and version press no button, but the options for Qt and the platform stay in the
    // result.
    if (result.kind != CommandLine::Kind::Run)
        result.actions.clear();
    return result;
}

std::string shortUsageText()
{
    return "Usage: kronalo [--start-stop] [--reset] [--backlight]\n"
           "       kronalo -h | --help | --version\n";
}

std::string usageText()
{
    // Built on the short form, so the usage lines of the two texts cannot drift apart.
    return shortUsageText()
           + "\n"
             "Starts Kronalo, or brings the one already running in this desktop session to the front.\n"
             "\n"
             "  --start-stop  press Start/Stop in the running Kronalo (started first if none runs)\n"
             "  --reset       press Reset in it\n"
             "  --backlight   press the backlight button in it\n"
             "  -h, --help    show this help and exit\n"
             "  --version     show the version and exit\n"
             "\n"
             "Bind 'kronalo --start-stop' to a key in your desktop's keyboard settings to start and\n"
             "stop the clock without leaving the window you type in. Qt's own options, such as\n"
             "-platform and -display, are accepted as well.\n";
}

} // namespace kronalo
