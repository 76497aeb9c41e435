// SPDX-License-Identifier: GPL-3.0-or-later
// Program entry: checks that a display can be reached, creates the six windows in
// their order and runs the event loop until the main window has closed.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <QSessionManager>
#include <QSocketNotifier>

#include <xcb/xcb.h>

#include "core/timing/MainEngine.h"
#include "platform/qt/LinuxPlatform.h"
#include "ui/CountDwn/TF_CountDown.h"
#include "ui/Message/TF_Mes.h"
#include "ui/main_window/TForm1.h"

#include "ui/AboutDlg/AboutDlg.h"
#include "ui/AddMes/AddMes.h"
#include "ui/AlSetDlg/AlSetDlg.h"
#include "ui/help/HelpViewer.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const auto n = write(g_signalPipe[1], &byte, 1);
}

// Without a display Qt would abort with a long message of its own; one clear line
// is more use to someone who started the program from a shell. Returns that line,
// or an empty text when a display can be reached.
std::string displayProblem()
{
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const bool wantsXcb = !qpa || !*qpa || std::strncmp(qpa, "xcb", 3) == 0;
    if (!wantsXcb)
        return {};
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "kronalo: no display (DISPLAY is not set)";
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const bool ok = c && xcb_connection_has_error(c) == 0;
    if (c)
        xcb_disconnect(c);
    if (!ok)
        return std::string("kronalo: no display (cannot connect to X display \"") + display + "\")";
    return {};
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

} // namespace

int main(int argc, char* argv[])
{
    if (const std::string problem = displayProblem(); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }

    QApplication app(argc, argv);
    // Closing the main window ends the program, whatever other windows are open;
    // hiding the last visible one must not.
    QApplication::setQuitOnLastWindowClosed(false);

    Q_INIT_RESOURCE(icons);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/kronalo.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.kronalo.Kronalo"));

    kronalo::LinuxPlatform platform;
    platform.setApplicationTitle(kronalo::kAppTitle);
    // The help file keeps its fixed name; the viewer resolves it to our bundled help.
    kronalo::HelpViewer helpViewer;
    platform.setHelpHandler([&helpViewer](const std::string& file, kronalo::HelpCommand command, int data) {
        helpViewer.open(file, command, data);
    });

    // 1: the main window; its creation reads the settings and the chime list.
    kronalo::TForm1 form(platform);
    platform.registerWindow(kronalo::WindowId::Main, &form);
    kronalo::MainEngine& engine = form.engine();

    // 2, 3: the settings dialog and the About box. They block the main window
    // while open, but not the help viewer they may open.
    kronalo::TAlarmSetDlg alarmSetDlg(engine, platform, &form);
    alarmSetDlg.setWindowModality(Qt::WindowModal);
    ::TAbout about(platform, &form);
    about.setWindowModality(Qt::WindowModal);

    // 4, 5: the notice (its blink runs from now on) and the countdown window.
    kronalo::TF_Mes mes(engine, platform);
    platform.registerWindow(kronalo::WindowId::Notice, &mes);
    kronalo::TF_CountDown countDown(platform);
    platform.registerWindow(kronalo::WindowId::CountDown, &countDown);

    // 6: the chime entry editor, which the settings dialog opens.
    kronalo::TF_AddMes addMes(engine, &alarmSetDlg);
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
            while (read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
            }
            form.close();
        });
    }
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form,
                     [&form](QSessionManager&) { form.close(); });

    form.show();
    // Every window exists now, so the heartbeat may tick.
    form.startHeartbeat();
    QApplication::exec();
    return 0;
}
