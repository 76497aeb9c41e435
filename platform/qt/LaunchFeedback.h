// SPDX-License-Identifier: GPL-3.0-or-later
// A launcher that starts Kronalo while it already runs hands the running one
// its startup-notification id (X11) or activation token (Wayland): the running
// one ends the launcher's "starting…" feedback and takes the focus with it.
#pragma once

#include <QString>

class QWidget;

namespace kronalo {

// What the launch handed over; both empty when it came from no launcher.
struct LaunchToken {
    QString startupId;       // X11 startup notification, "desktop-startup-id"
    QString activationToken; // Wayland xdg-activation, "activation-token"
};

// Ends the X11 startup sequence (the "remove:" message on _NET_STARTUP_INFO);
// with a window, also asks for it to be activated with the launch's time
// stamp, so that the window manager's focus-stealing rules judge the launch
// rather than this late answer. Does nothing on other platforms for the id.
void completeLaunch(const LaunchToken& token, QWidget* activate);

// Names the desktop entry on the window itself (X11), where docks that did not
// launch it look to match it to its entry: _KDE_NET_WM_DESKTOP_FILE and
// _GTK_APPLICATION_ID, the entry's name without ".desktop". Qt 6.4 sets neither.
void nameDesktopEntry(QWidget* window, const QString& desktopFileName);

// The startup message for an id, quoted as the startup-notification rules ask.
QByteArray startupRemoveMessage(const QString& startupId);

} // namespace kronalo
