// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared/Centering.h"

#include <algorithm>

#include <QRect>
#include <QWidget>

#include "platform/Platform.h"
#include "platform/qt/WindowPlacement.h"

namespace kronalo {

namespace {

QRect areaOf(const ScreenSize& screen)
{
    return {screen.left, screen.top, screen.width, screen.height};
}

// Centred by the outer frame: before its first showing a window has no frame
// yet, and centring its client area alone would put it half a title bar high.
WindowPlacement& placementOf(QWidget& window)
{
    auto* placement = window.findChild<WindowPlacement*>(QString(), Qt::FindDirectChildrenOnly);
    if (!placement)
        placement = new WindowPlacement(window);
    return *placement;
}

} // namespace

void centreOnDesktop(QWidget& window, Platform& platform)
{
    QRect desktop;
    for (const ScreenSize& screen : platform.screens())
        desktop |= areaOf(screen);
    if (desktop.isEmpty())
        return;
    WindowPlacement& placement = placementOf(window);
    placement.moveOuter(WindowPlacement::centredOuterPos(desktop, placement.outerSize()));
}

void centreOnScreen(QWidget& window, Platform& platform)
{
    const QRect screen = areaOf(platform.screenSize());
    if (screen.isEmpty())
        return;
    WindowPlacement& placement = placementOf(window);
    const QPoint centred = WindowPlacement::centredOuterPos(screen, placement.outerSize());
    placement.moveOuter({std::max(screen.left(), centred.x()), std::max(screen.top(), centred.y())});
}

} // namespace kronalo
