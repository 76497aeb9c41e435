// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace kronalo {

// Centres a window, frame included, on the desktop (the area of all screens).
// Windows call it on their first showing only; later showings keep the place the
// user left them at.
void centreOnDesktop(QWidget& window);

} // namespace kronalo
