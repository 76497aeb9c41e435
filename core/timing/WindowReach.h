// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a window put at a stored position can be reached by the user, and where
// it goes when it cannot: a position saved on other screens (a monitor since
// unplugged, a larger or denser screen) must not start the window out of reach.
#pragma once

#include <vector>

#include "core/timing/MainView.h"
#include "platform/Platform.h"

namespace kronalo {

// The top strip of the outer frame taken as its title bar (window managers draw
// theirs about this high), and how much of it must show to be grabbed.
inline constexpr int kTitleBarHeight = 20;
inline constexpr int kTitleGripWidth = 40;
inline constexpr int kTitleGripHeight = 10;

/**
 * The outer top-left at which a window of the given outer size can be reached.
 * `pos` itself, to the pixel, when a screen shows a grip of its title bar and
 * at least a quarter of the window shows on the screens together. Otherwise the
 * window is moved, by as little as it takes, wholly onto the screen nearest to
 * it (its top-left corner on that screen when the window is larger). No screens
 * known: `pos`.
 */
WindowPos reachablePosition(WindowPos pos, int width, int height, const std::vector<ScreenSize>& screens);

} // namespace kronalo
