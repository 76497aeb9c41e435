// SPDX-License-Identifier: GPL-3.0-or-later
// Controls are placed at the pixel positions of the 96-dpi design; Qt's
// device-independent pixels scale them on denser screens.
#pragma once

#include <QWidget>

namespace kronalo {

struct Rect {
    int left;
    int top;
    int width;
    int height;
};

inline void place(QWidget& widget, const Rect& r)
{
    widget.setGeometry(r.left, r.top, r.width, r.height);
}

inline void place(QWidget& widget, int left, int top, int width, int height)
{
    widget.setGeometry(left, top, width, height);
}

} // namespace kronalo
