// SPDX-License-Identifier: GPL-3.0-or-later
// Windows placed in the centre are centred the first time they are shown, by
// their outer frame, on the screens the platform reports; later showings keep
// the place the user left them at. This is the one way a window is centred.
#pragma once

class QWidget;

namespace kronalo {

class Platform;

enum class CentreArea {
    // The desktop: the area of all screens.
    Desktop,
    // The primary screen, never above or left of its top-left corner, so a window
    // larger than the screen keeps its title bar on it.
    Screen,
};

// Call once, when the window is made: its first showing centres it on the area,
// before it is mapped, so it appears in its place.
void centreOnFirstShowing(QWidget& window, Platform& platform, CentreArea area);

} // namespace kronalo
