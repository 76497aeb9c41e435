// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared/Centering.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/qt/WindowPlacement.h"

namespace kronalo {

void centreOnDesktop(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Centred by the outer frame: before its first showing a window has no frame
    // yet, and centring its client area alone would put it half a title bar high.
    auto* placement = window.findChild<WindowPlacement*>(QString(), Qt::FindDirectChildrenOnly);
    if (!placement)
        placement = new WindowPlacement(window);
    placement->moveOuter(WindowPlacement::centredOuterPos(screen->virtualGeometry(), placement->outerSize()));
}

} // namespace kronalo
