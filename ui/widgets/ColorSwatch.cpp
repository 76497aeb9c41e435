// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/ColorSwatch.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/shared/Accessibility.h"
#include "ui/shared/Colors.h"
#include "ui/widgets/WidgetAccessibility.h"

namespace kronalo {

ColorSwatch::ColorSwatch(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    // Its own role: a dialog that paints in the button face must not pass that on.
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);
    // Reachable from the keyboard too: Space opens the colour choice.
    setFocusPolicy(Qt::TabFocus);
    applyColor();
    giveAccessibleInterface(*this, makeColorSwatchAccessible);
}

void ColorSwatch::setColor(TColor color)
{
    const bool changed = color != m_color;
    m_color = color;
    applyColor();
    if (changed) {
        // The description names the colour.
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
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
