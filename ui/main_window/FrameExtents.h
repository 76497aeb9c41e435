// SPDX-License-Identifier: GPL-3.0-or-later
// The window manager's frame around a window that is not mapped yet. The outer
// size must be known before the first showing, because start-up places the window
// by its outer bottom-right corner.
#pragma once

#include <QMargins>

class QWidget;

namespace kronalo {

// Asks the window manager (EWMH _NET_REQUEST_FRAME_EXTENTS) which frame it will
// give the window; zero margins when there is no X11 window manager that answers.
QMargins expectedFrameMargins(QWidget& window);

} // namespace kronalo
