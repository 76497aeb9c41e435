// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared/Colors.h"

#include <QApplication>
#include <QWidget>

namespace kronalo {

QPalette::ColorRole systemColorRole(int index)
{
    // Indices of the Windows system colours; the closest palette role for each.
    switch (index) {
    case 4: // menu
    case 5: // window
        return QPalette::Base;
    case 7: // menu text
    case 8: // window text
    case 9: // caption text
        return QPalette::WindowText;
    case 13: // highlight
        return QPalette::Highlight;
    case 14: // highlight text
        return QPalette::HighlightedText;
    case 16: // button shadow
        return QPalette::Mid;
    case 17: // grey text
        return QPalette::PlaceholderText;
    case 18: // button text
        return QPalette::ButtonText;
    case 20: // button highlight
        return QPalette::Light;
    case 21: // 3-D dark shadow
        return QPalette::Shadow;
    case 22: // 3-D light
        return QPalette::Midlight;
    case 23: // tooltip text
        return QPalette::ToolTipText;
    case 24: // tooltip background
        return QPalette::ToolTipBase;
    case 15: // button face
        return QPalette::Button;
    default:
        return QPalette::Window;
    }
}

QColor toQColor(TColor color, const QPalette& palette)
{
    if (isSystemColor(color))
        return palette.color(QPalette::Active, systemColorRole(static_cast<int>(color & 0xFFu)));
    return QColor(static_cast<int>(color & 0xFFu), static_cast<int>((color >> 8) & 0xFFu),
                  static_cast<int>((color >> 16) & 0xFFu));
}

QColor toQColor(TColor color)
{
    return toQColor(color, QApplication::palette());
}

TColor fromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return static_cast<TColor>(rgb.red()) | (static_cast<TColor>(rgb.green()) << 8)
           | (static_cast<TColor>(rgb.blue()) << 16);
}

void setBackgroundColor(QWidget& widget, TColor color)
{
    QPalette pal = widget.palette();
    const QColor c = toQColor(color, QApplication::palette());
    pal.setColor(QPalette::Window, c);
    widget.setPalette(pal);
    widget.setAutoFillBackground(true);
}

void setTextColor(QWidget& widget, TColor color)
{
    QPalette pal = widget.palette();
    const QColor c = toQColor(color, QApplication::palette());
    pal.setColor(QPalette::WindowText, c);
    pal.setColor(QPalette::ButtonText, c);
    widget.setPalette(pal);
}

} // namespace kronalo
