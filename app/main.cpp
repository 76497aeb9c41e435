// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: picks the display platform, creates the six windows in their
// order and runs the event loop until the main window has closed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QPushButton>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QStringList>

#include "core/Version.h"
#include "core/cli/CommandLine.h"
#include "core/timing/MainEngine.h"
#include "platform/qt/AccessibleEvents.h"
#include "platform/qt/ApplicationService.h"
#include "platform/qt/LaunchFeedback.h"
#include "platform/qt/LinuxPlatform.h"
#include "platform/qt/QtTranslations.h"
#include "platform/qt/X11Display.h"
#include "ui/CountDwn/TF_CountDown.h"
#include "ui/Message/TF_Mes.h"
#include "ui/main_window/TForm1.h"
#include "ui/shared/Guard.h"
#include "ui/shared/PngIcon.h"

#include "ui/AboutDlg/AboutDlg.h"
#include "ui/AddMes/AddMes.h"
#include "ui/AlSetDlg/AlSetDlg.h"
#include "ui/help/HelpViewer.h"

using namespace Qt::Literals::StringLiterals;

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const auto n = write(g_signalPipe[1], &byte, 1);
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The platform the user named, by -platform (or --platform) or QT_QPA_PLATFORM,
// the command line winning as it does in Qt; empty when none was named.
std::string explicitPlatform(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return argv[i + 1];
    }
    return environment("QT_QPA_PLATFORM");
}

// Whether a Wayland compositor listens where WAYLAND_DISPLAY points.
bool waylandReachable(const std::string& name)
{
    std::string path = name;
    if (!startsWith(name, "/")) {
        const std::string runtime = environment("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

bool waylandPluginInstalled()
{
    // Read before the application exists, so not through QCoreApplication::libraryPaths().
    QStringList folders{QLibraryInfo::path(QLibraryInfo::PluginsPath)};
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

// Picks the platform before Qt does. On Wayland a program can neither place its
// window nor keep it above others, so X11 (Xwayland in a Wayland session) is
// taken whenever it can be reached. Without any display Qt would abort with a
// long message of its own; one clear line is more use to someone who started
// the program from a shell. Returns the arguments to add to the command line,
// or nothing when the program cannot start (the reason is printed already).
std::optional<std::vector<std::string>> choosePlatform(int argc, char* argv[])
{
    const std::string chosen = explicitPlatform(argc, argv);
    if (!chosen.empty()) {
        if (startsWith(chosen, "xcb")) {
            if (const std::string problem = kronalo::xDisplayProblem(); !problem.empty()) {
                std::fprintf(stderr, "kronalo: no display (%s)\n", problem.c_str());
                return std::nullopt;
            }
        } else if (startsWith(chosen, "wayland")) {
            std::fprintf(stderr, "%s\n", kWaylandLimits);
        }
        return std::vector<std::string>{};
    }

    const std::string problem = kronalo::xDisplayProblem();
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

void installTerminationSignals()
{
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = onTerminationSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
}

// Presses a main-window button as a click would: a disabled button does nothing,
// and neither does a window that a dialog of its own blocks.
void pressButton(kronalo::TForm1& form, kronalo::ButtonAction action)
{
    if (QApplication::activeModalWidget())
        return;
    QPushButton* button = form.btn_Start;
    if (action == kronalo::ButtonAction::Reset)
        button = form.btn_Reset;
    else if (action == kronalo::ButtonAction::Backlight)
        button = form.BitBtn1;
    button->click();
}

// Handles --help, --version and mistakes; the exit code when the program ends here.
std::optional<int> answerCommandLine(const kronalo::CommandLine& commandLine)
{
    switch (commandLine.kind) {
    case kronalo::CommandLine::Kind::Run:
        return std::nullopt;
    case kronalo::CommandLine::Kind::Help:
        std::fputs(kronalo::usageText().c_str(), stdout);
        return 0;
    case kronalo::CommandLine::Kind::Version:
        std::printf("kronalo %s\n", kronalo::kVersion);
        return 0;
    case kronalo::CommandLine::Kind::Error:
        break;
    }
    std::fprintf(stderr, "kronalo: %s\n%sTry 'kronalo --help' for more information.\n", commandLine.error.c_str(),
                 kronalo::shortUsageText().c_str());
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    const kronalo::CommandLine commandLine = kronalo::parseCommandLine({argv + 1, argv + argc});
    if (const auto exitCode = answerCommandLine(commandLine))
        return *exitCode;

    QStringList actions;
    for (const kronalo::ButtonAction action : commandLine.actions)
        actions.append(QString::fromLatin1(kronalo::actionName(action)));
    // A running Kronalo is looked for before any display is opened, so that a
    // request handed over costs little more than starting the process.
    {
        int probeArgc = 1;
        QCoreApplication probe(probeArgc, argv);
        if (const auto forwarded = kronalo::ApplicationService::forwardIfRunning(actions))
            return *forwarded ? 0 : 1;
    }

    const auto platformArgs = choosePlatform(argc, argv);
    if (!platformArgs)
        return 1;
    // Qt keeps argc and argv for the application's whole life.
    std::vector<std::string> argStore(argv, argv + argc);
    argStore.insert(argStore.end(), platformArgs->begin(), platformArgs->end());
    std::vector<char*> args;
    for (std::string& a : argStore)
        args.push_back(a.data());
    args.push_back(nullptr);
    int argCount = static_cast<int>(argStore.size());

    QApplication app(argCount, args.data());
    // Screen readers get name changes with the new name, which Qt 6.4's bridge leaves out.
    kronalo::installAccessibleEvents();
    if (!kronalo::loadQtTranslations(app))
        std::fprintf(stderr, "kronalo: Qt's Japanese translations are not installed: its own dialogs show English\n");

    // One Kronalo per desktop session: a later start hands its request to the
    // first and ends (here only when both started at once). Without a session
    // bus every start runs on its own.
    QStringList actionNames;
    for (const kronalo::ButtonAction action :
         {kronalo::ButtonAction::StartStop, kronalo::ButtonAction::Reset, kronalo::ButtonAction::Backlight})
        actionNames.append(QString::fromLatin1(kronalo::actionName(action)));
    kronalo::ApplicationService service(actionNames);
    if (service.claim() == kronalo::ApplicationService::Claim::Running)
        return kronalo::ApplicationService::forward(actions) ? 0 : 1;
    // Closing the main window ends the program, whatever other windows are open;
    // hiding the last visible one must not.
    QApplication::setQuitOnLastWindowClosed(false);

    // The committed PNGs up to 128 px, read without SVG code or image plugins; 256 px
    // would only be held in memory and sent to the X server for no window-icon use.
    QApplication::setWindowIcon(kronalo::pngIcon(u":/icons/kronalo-%1.png"_s, {16, 22, 24, 32, 48, 64, 128}));
    // One identity for docks and launchers: the desktop entry's name, and the
    // window class its StartupWMClass names, whatever the program file is called.
    QGuiApplication::setDesktopFileName(u"io.github.kronalo.Kronalo"_s);
    QCoreApplication::setApplicationName(u"kronalo"_s);

    kronalo::LinuxPlatform platform;
    platform.setApplicationTitle(kronalo::kAppTitle);
    // The help file keeps its fixed name; the viewer resolves it to our bundled help.
    // The viewer is made when help is first asked for: most runs never open it.
    std::unique_ptr<kronalo::HelpViewer> helpViewer;
    platform.setHelpHandler([&helpViewer](const std::string& file, kronalo::HelpCommand command, int data) {
        if (!helpViewer)
            helpViewer = std::make_unique<kronalo::HelpViewer>();
        helpViewer->open(file, command, data);
    });

    // 1: the main window; its creation reads the settings and the chime list.
    kronalo::TForm1 form(platform);
    platform.registerWindow(kronalo::WindowId::Main, &form);
    kronalo::MainEngine& engine = form.engine();
    if (const kronalo::SettingsLocation& settings = engine.settingsLocation(); !settings.writable) {
        std::fprintf(stderr, "kronalo: settings will not be saved: %s cannot be written\n",
                     settings.settingsPath.c_str());
    }

    // 2, 3: the settings dialog and the About box. They block the main window
    // while open, but not the help viewer they may open.
    kronalo::TAlarmSetDlg alarmSetDlg(form.state(), platform, &form);
    alarmSetDlg.setWindowModality(Qt::WindowModal);
    ::TAbout about(platform, &form);
    about.setWindowModality(Qt::WindowModal);

    // 4, 5: the notice (its blink runs from now on) and the countdown window.
    kronalo::TF_Mes mes(engine, platform);
    platform.registerWindow(kronalo::WindowId::Notice, &mes);
    kronalo::TF_CountDown countDown(platform);
    platform.registerWindow(kronalo::WindowId::CountDown, &countDown);

    // 6: the chime entry editor, which the settings dialog opens.
    kronalo::TF_AddMes addMes(engine.regional(), platform, &alarmSetDlg);
    alarmSetDlg.attachEditor(&addMes);
    alarmSetDlg.setFontColorSource([&form] { return form.elapsedFontColor(); });

    form.attachWindows(&alarmSetDlg, &about, &mes, &countDown, &addMes);

    QObject::connect(&platform, &kronalo::LinuxPlatform::applicationTitleChanged, &form,
                     [&form](const QString&) { form.applicationTitleChanged(); });
    QObject::connect(&platform, &kronalo::LinuxPlatform::regionalSettingsChanged, &form,
                     [&form] { form.regionalSettingsChanged(); });

    // A termination signal or the end of the session closes the main window the
    // way its close box does, so the settings are saved the same way.
    installTerminationSignals();
    std::unique_ptr<QSocketNotifier> signalNotifier;
    if (g_signalPipe[0] >= 0) {
        signalNotifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        QObject::connect(signalNotifier.get(), &QSocketNotifier::activated, &form, [&form] {
            char buffer[16];
            while (read(g_signalPipe[0], buffer, sizeof buffer) > 0) {}
            form.close();
        });
    }
    // The end of the session saves and stops as a close request does, but leaves the
    // window open: the session may still be cancelled, and its end closes the window
    // then. A chime list that cannot be written back asks the session not to end.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&platform, &form, &engine](QSessionManager& manager) {
                         bool saved = false;
                         kronalo::guarded(platform, &form, [&] { saved = engine.FormCloseQuery(); });
                         if (!saved)
                             manager.cancel();
                     });

    // A launcher's request ends its launch feedback; bringing the window up takes
    // the focus with the launch's time stamp, a pressed button does not (a key
    // bound to --start-stop must leave the focus in the word processor).
    QObject::connect(&service, &kronalo::ApplicationService::activateRequested, &form,
                     [&platform, &form](const QString& startupId, const QString& activationToken) {
                         platform.restoreApplication();
                         platform.bringToFront();
                         kronalo::completeLaunch({startupId, activationToken}, &form);
                     });
    QObject::connect(&service, &kronalo::ApplicationService::actionRequested, &form,
                     [&form](const QString& name, const QString& startupId, const QString& activationToken) {
                         if (const auto action = kronalo::actionFromName(name.toStdString()))
                             pressButton(form, *action);
                         kronalo::completeLaunch({startupId, activationToken}, nullptr);
                     });

    kronalo::nameDesktopEntry(&form, QGuiApplication::desktopFileName());
    form.show();
    // Every window exists now, so the heartbeat may tick.
    form.startHeartbeat();
    // The buttons named on the command line are pressed once the loop runs.
    for (const kronalo::ButtonAction action : commandLine.actions)
        QMetaObject::invokeMethod(
            &form, [&form, action] { pressButton(form, action); }, Qt::QueuedConnection);
    QApplication::exec();
    return 0;
}
