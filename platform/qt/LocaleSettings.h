// SPDX-License-Identifier: GPL-3.0-or-later
// The time-of-day pieces the program needs, read from a Qt locale.
#pragma once

#include <QLocale>

#include "platform/Platform.h"

namespace kronalo {

/** @return the long time pattern's pieces, designators and decimal separator of a locale. */
RegionalSettings regionalSettingsFor(const QLocale& locale);

} // namespace kronalo
