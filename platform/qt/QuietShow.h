// SPDX-License-Identifier: GPL-3.0-or-later
// Showing a window while the user types in another program's: above it, but
// without the keyboard, which stays where the user is typing.
#pragma once

class QWidget;

namespace kronalo {

// Shows a top-level window without taking the focus: mapped as a window the
// user did not ask for, which window managers neither focus nor flag. Its
// stay-on-top flag, if any, keeps it above the window that has the focus.
void showQuietly(QWidget& window);

// Restores a minimised window the same way. A window manager hands the
// keyboard to a window it de-iconifies (openbox whatever the window says), so
// the window is withdrawn and mapped afresh, where it was.
void restoreQuietly(QWidget& window);

// Whether the program has the keyboard now: on X11, whether the server's
// input focus is on one of its windows (Qt's own idea of its active window may
// lag behind a focus the window manager gave another program); elsewhere,
// whether Qt knows of one.
bool holdsKeyboard();

} // namespace kronalo
