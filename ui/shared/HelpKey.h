// SPDX-License-Identifier: GPL-3.0-or-later
// F1 asks for help on the window it is pressed in, as a desktop program's does.
#pragma once

#include <functional>

class QWidget;

namespace kronalo {

class Platform;

// While the window (or any of its controls) has the focus, F1 runs `ask` in the guard.
void giveHelpKey(QWidget& window, Platform& platform, std::function<void()> ask);

// The same, asking for the help file's topic with that context number.
void giveHelpKey(QWidget& window, Platform& platform, int topic);

} // namespace kronalo
