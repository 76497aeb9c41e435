// SPDX-License-Identifier: GPL-3.0-or-later
// The interfaces screen readers get for our own widgets: the number field is a
// spin button with a value and a range, the colour swatch a button that names
// its colour.
#pragma once

#include <QString>

#include "core/Color.h"

class QAccessibleInterface;
class QObject;

namespace kronalo {

QAccessibleInterface* makeSpinEditAccessible(QObject* object);
QAccessibleInterface* makeColorSwatchAccessible(QObject* object);

// A colour as a user can check it: its hex value and its red, green and blue.
QString colorInWords(TColor color);

} // namespace kronalo
