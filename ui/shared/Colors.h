// SPDX-License-Identifier: GPL-3.0-or-later
// TColor (0x00BBGGRR, or a system colour index with the high bit set) to QColor
// and back. System colours follow the desktop's palette.
#pragma once

#include <QColor>
#include <QPalette>

#include "core/Color.h"

namespace kronalo {

// The palette role that stands for a system colour index; Window for unknown ones.
QPalette::ColorRole systemColorRole(int index);

QColor toQColor(TColor color, const QPalette& palette);
// Uses the application's palette for system colours.
QColor toQColor(TColor color);

// An RGB colour as TColor; alpha is dropped.
TColor fromQColor(const QColor& color);

// Sets the background (Window role) of a widget that fills its background.
void setBackgroundColor(QWidget& widget, TColor color);
// Sets the text colour (WindowText and ButtonText roles).
void setTextColor(QWidget& widget, TColor color);

} // namespace kronalo
