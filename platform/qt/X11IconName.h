// SPDX-License-Identifier: GPL-3.0-or-later
// The text a desktop shows for a minimised window (its icon name) on X11.
#pragma once

#include <QString>

class QWindow;

namespace kronalo {

/** Sets WM_ICON_NAME and _NET_WM_ICON_NAME of a created window; does nothing off X11. */
void setX11IconName(QWindow* window, const QString& name);

} // namespace kronalo
