// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared/Centering.h"

#include <algorithm>

#include <QEvent>
#include <QObject>
#include <QRect>
#include <QWidget>

#include "platform/Platform.h"
#include "platform/qt/WindowPlacement.h"

namespace kronalo {

namespace {

QRect areaOf(const ScreenSize& screen)
{
    return {screen.left, screen.top, screen.width, screen.height};
}

// Centred by the outer frame: before its first showing a window has no frame
// yet, and centring its client area alone would put it half a title bar high.
WindowPlacement& placementOf(QWidget& window)
{
    auto* placement = window.findChild<WindowPlacement*>(QString(), Qt::FindDirectChildrenOnly);
    if (!placement)
        placement = new WindowPlacement(window);
    return *placement;
}

void centre(QWidget& window, Platform& platform, CentreArea area)
{
    QRect bounds;
    if (area == CentreArea::Desktop) {
        for (const ScreenSize& screen : platform.screens())
            bounds |= areaOf(screen);
    } else {
        bounds = areaOf(platform.screenSize());
    }
    if (bounds.isEmpty())
        return;
    WindowPlacement& placement = placementOf(window);
    QPoint at = WindowPlacement::centredOuterPos(bounds, placement.outerSize());
    if (area == CentreArea::Screen)
        at = {std::max(bounds.left(), at.x()), std::max(bounds.top(), at.y())};
    placement.moveOuter(at);
}

// Watches the window until its first showing. Qt sends the show event before
// it maps the window, so the window is mapped where it is centred.
class FirstShowing final : public QObject {
public:
    FirstShowing(QWidget& window, Platform& platform, CentreArea area)
        : QObject(&window)
        , m_window(window)
        , m_platform(platform)
        , m_area(area)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_window && event->type() == QEvent::Show) {
            m_window.removeEventFilter(this);
            centre(m_window, m_platform, m_area);
            deleteLater();
        }
        return false;
    }

private:
    QWidget& m_window;
    Platform& m_platform;
    CentreArea m_area;
};

} // namespace

void centreOnFirstShowing(QWidget& window, Platform& platform, CentreArea area)
{
    new FirstShowing(window, platform, area);
}

} // namespace kronalo
