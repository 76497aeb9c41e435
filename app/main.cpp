// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: answers the command line or hands it to a running Kronalo,
// starts the application on the chosen display with its windows, and runs the
// event loop until the main window has closed.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QSessionManager>
#include <QStringList>

#include "core/Version.h"
#include "core/cli/CommandLine.h"
#include "core/cli/Help.h"
#include "core/timing/MainEngine.h"
#include "platform/qt/AccessibleEvents.h"
#include "platform/qt/ApplicationService.h"
#include "platform/qt/DisplayChoice.h"
#include "platform/qt/LaunchFeedback.h"
#include "platform/qt/LinuxPlatform.h"
#include "platform/qt/QtTranslations.h"
#include "platform/qt/TerminationSignals.h"
#include "ui/ProgramWindows.h"
#include "ui/main_window/TForm1.h"
#include "ui/shared/Guard.h"
#include "ui/shared/PngIcon.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Handles --help, --version and mistakes; the exit code when the program ends here.
std::optional<int> answerCommandLine(const kronalo::CommandLine& commandLine)
{
    switch (commandLine.kind) {
    case kronalo::CommandLine::Kind::Run:
        return std::nullopt;
    case kronalo::CommandLine::Kind::Help: {
        const auto language = kronalo::helpLanguage([](const char* name) { return std::getenv(name); });
        std::fputs(kronalo::helpText(language).c_str(), stdout);
        return 0;
    }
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

QStringList actionNames(const std::vector<kronalo::ButtonAction>& actions)
{
    QStringList names;
    for (const kronalo::ButtonAction action : actions)
        names.append(QString::fromLatin1(kronalo::actionName(action)));
    return names;
}

// Qt's options as the command line was read, with the chosen platform's
// arguments added, kept for the application's whole life as Qt requires.
class QtArguments {
public:
    QtArguments(const char* program, const std::vector<std::string>& qtOptions,
                const std::vector<std::string>& platformArgs)
        : m_store{program}
    {
        m_store.insert(m_store.end(), qtOptions.begin(), qtOptions.end());
        m_store.insert(m_store.end(), platformArgs.begin(), platformArgs.end());
        for (std::string& a : m_store)
            m_pointers.push_back(a.data());
        m_pointers.push_back(nullptr);
        m_count = static_cast<int>(m_store.size());
    }
    int& count() { return m_count; }
    char** values() { return m_pointers.data(); }

private:
    std::vector<std::string> m_store;
    std::vector<char*> m_pointers;
    int m_count = 0;
};

void prepareApplication(QApplication& app)
{
    // Screen readers get name changes with the new name, which Qt 6.4's bridge leaves out.
    kronalo::installAccessibleEvents();
    if (!kronalo::loadQtTranslations(app))
        std::fprintf(stderr, "kronalo: Qt's Japanese translations are not installed: its own dialogs show English\n");
}

void nameApplication()
{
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
}

void warnIfSettingsUnwritable(kronalo::MainEngine& engine)
{
    if (const kronalo::SettingsLocation& settings = engine.settingsLocation(); !settings.writable) {
        std::fprintf(stderr, "kronalo: settings will not be saved: %s cannot be written\n",
                     settings.settingsPath.c_str());
    }
}

// What the desktop asks of the running program: the end of the session, a
// termination signal, and the requests of later starts.
void followRequests(QApplication& app, const kronalo::TerminationSignals& terminationSignals,
                    kronalo::ApplicationService& service, kronalo::LinuxPlatform& platform,
                    kronalo::ProgramWindows& windows)
{
    kronalo::TForm1& form = windows.form();
    // A termination signal or the end of the session closes the main window the
    // way its close box does, so the settings are saved the same way.
    QObject::connect(&terminationSignals, &kronalo::TerminationSignals::received, &form, [&form] { form.close(); });
    // The end of the session saves and stops as a close request does, but leaves the
    // window open: the session may still be cancelled, and its end closes the window
    // then. A chime list that cannot be written back asks the session not to end.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&platform, &form](QSessionManager& manager) {
        bool saved = false;
        kronalo::guarded(platform, &form, [&] { saved = form.engine().FormCloseQuery(); });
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
                     [&windows](const QString& name, const QString& startupId, const QString& activationToken) {
                         if (const auto action = kronalo::actionFromName(name.toStdString()))
                             windows.pressButton(*action);
                         kronalo::completeLaunch({startupId, activationToken}, nullptr);
                     });
}

} // namespace

int main(int argc, char* argv[])
{
    const kronalo::CommandLine commandLine = kronalo::parseCommandLine({argv + 1, argv + argc});
    if (const auto exitCode = answerCommandLine(commandLine))
        return *exitCode;

    const QStringList actions = actionNames(commandLine.actions);
    // A running Kronalo is looked for before any display is opened, so that a
    // request handed over costs little more than starting the process.
    {
        int probeArgc = 1;
        QCoreApplication probe(probeArgc, argv);
        if (const auto forwarded = kronalo::ApplicationService::forwardIfRunning(actions))
            return *forwarded ? 0 : 1;
    }

    const auto platformArgs = kronalo::choosePlatform(commandLine.platform);
    if (!platformArgs)
        return 1;
    QtArguments qtArguments(argv[0], commandLine.qtArguments, *platformArgs);
    // Without a session bus, libdbus launches one of its own the first time Qt
    // asks (dbus-launch --autolaunch, wherever dbus-x11 is installed) and waits
    // seconds for it. At an address where no bus can be, every ask fails at once.
    if (!kronalo::ApplicationService::sessionBusAddressKnown())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
    // Qt's X11 backing store in shared memory waits for the server (a round trip)
    // before each repaint of what it showed last, ten times a second for the
    // display; its few kilobytes go over the socket instead.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(qtArguments.count(), qtArguments.values());
    prepareApplication(app);

    // One Kronalo per desktop session: a later start hands its request to the
    // first and ends (here only when both started at once). Without a session
    // bus every start runs on its own.
    kronalo::ApplicationService service(actionNames(
        {kronalo::ButtonAction::StartStop, kronalo::ButtonAction::Reset, kronalo::ButtonAction::Backlight}));
    if (service.claim() == kronalo::ApplicationService::Claim::Running)
        return kronalo::ApplicationService::forward(actions) ? 0 : 1;
    nameApplication();

    kronalo::LinuxPlatform platform;
    platform.setApplicationTitle(kronalo::kAppTitle);
    kronalo::ProgramWindows windows(platform);
    kronalo::TForm1& form = windows.form();
    warnIfSettingsUnwritable(form.engine());

    const kronalo::TerminationSignals terminationSignals;
    followRequests(app, terminationSignals, service, platform, windows);

    kronalo::nameDesktopEntry(&form, QGuiApplication::desktopFileName());
    form.show();
    // Every window exists now, so the heartbeat may tick.
    form.startHeartbeat();
    // The buttons named on the command line are pressed once the loop runs.
    for (const kronalo::ButtonAction action : commandLine.actions)
        QMetaObject::invokeMethod(
            &form, [&windows, action] { windows.pressButton(action); }, Qt::QueuedConnection);
    QApplication::exec();
    return 0;
}
