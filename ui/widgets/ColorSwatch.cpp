// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/ColorSwatch.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/shared/Colors.h"

namespace kronalo {

ColorSwatch::ColorSwatch(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // Its own role: a dialog that paints in the button face must not pass that on.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    // Reachable from the keyboard too: Space opens the colour choice.
    setFocusPolicy(Qt::TabFocus);
    applyColor();
}

void ColorSwatch::setColor(TColor color)
{
    m_color = color;
    applyColor();
}

void ColorSwatch::applyColor()
{
    setBackgroundColor(*this, m_color);
}

void ColorSwatch::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    event->accept();
    if (wasPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void ColorSwatch::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit clicked();
        return;
    }
    QFrame::keyPressEvent(event);
}

} // namespace kronalo
