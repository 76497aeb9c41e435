// SPDX-License-Identifier: GPL-3.0-or-later
#include "Centering.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kronalo {

void centreOnDesktop(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->virtualGeometry();
    const QSize size = window.frameGeometry().size();
    window.move(desktop.left() + (desktop.width() - size.width()) / 2,
                desktop.top() + (desktop.height() - size.height()) / 2);
}

} // namespace kronalo
