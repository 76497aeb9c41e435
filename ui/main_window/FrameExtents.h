// SPDX-License-Identifier: GPL-3.0-or-later
// The window manager's frame around a window that is not mapped yet. The outer
// size must be known before the first showing, because start-up places the window
// by its outer bottom-right corner.
#pragma once

#include <optional>

#include <QMargins>
#include <QPoint>

class QWidget;

namespace kronalo {

// Asks the window manager (EWMH _NET_REQUEST_FRAME_EXTENTS) which frame it will
// give the window; zero margins when there is no X11 window manager that answers.
// The margins are in the display's own pixels, which are not Qt's at a scale
// other than 1.
QMargins expectedFrameMargins(QWidget& window);

// A mapped window as the X server sees it, in the display's own pixels.
struct NativeFrame {
    QPoint clientPos; // the client window's top-left on the root window
    QMargins margins; // the window manager's frame, as it announces it
};
// Nothing when the window is not an X11 window or has no frame yet.
std::optional<NativeFrame> nativeFrame(const QWidget& window);

// Moves a framed window so the frame's outer top-left sits at outerPos, to the
// display's own pixel. Qt can only place windows on its scaled grid, which
// misses the screen corner by a pixel when the frame's size is odd.
void moveFrameNative(QWidget& window, QPoint outerPos, const QMargins& margins);

} // namespace kronalo
