// SPDX-License-Identifier: GPL-3.0-or-later
// Windows placed in the centre are centred by their outer frame, on the screens
// the platform reports. Windows call these on their first showing only; later
// showings keep the place the user left them at.
#pragma once

class QWidget;

namespace kronalo {

class Platform;

// Centres a window on the desktop (the area of all screens).
void centreOnDesktop(QWidget& window, Platform& platform);

// Centres a window on the primary screen, never above or left of the screen's
// top-left corner, so a window larger than the screen keeps its title bar on it.
void centreOnScreen(QWidget& window, Platform& platform);

} // namespace kronalo
