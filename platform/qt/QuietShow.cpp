// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QuietShow.h"

#include <algorithm>
#include <cstdlib>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "platform/qt/WindowPlacement.h"
#include "platform/qt/X11Connection.h"
#include "platform/qt/X11WindowState.h"

namespace kronalo {

namespace {

// While it lives, the window's mappings count as not asked for by the user: Qt
// maps it with a user time of 0. Qt reads the widget's attribute only when it
// makes the native window, so the native window's property is set too.
class NotAskedFor {
public:
    explicit NotAskedFor(QWidget& window)
        : m_window(window)
        , m_before(window.testAttribute(Qt::WA_ShowWithoutActivating))
    {
        window.setAttribute(Qt::WA_ShowWithoutActivating);
        window.createWinId();
        if (QWindow* handle = window.windowHandle()) {
            handle->setProperty("_q_showWithoutActivating", true);
            markNotAskedFor(*handle);
        }
    }
    ~NotAskedFor()
    {
        m_window.setAttribute(Qt::WA_ShowWithoutActivating, m_before);
        if (QWindow* handle = m_window.windowHandle())
            handle->setProperty("_q_showWithoutActivating", m_before);
    }
    NotAskedFor(const NotAskedFor&) = delete;
    NotAskedFor& operator=(const NotAskedFor&) = delete;

private:
    QWidget& m_window;
    const bool m_before;
};

} // namespace

bool holdsKeyboard()
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return QGuiApplication::focusWindow() != nullptr;
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    if (!reply)
        return false;
    const xcb_window_t focus = reply->focus;
    std::free(reply);
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(), [focus](const QWindow* window) {
        return window->handle() && static_cast<xcb_window_t>(window->winId()) == focus;
    });
}

void showQuietly(QWidget& window)
{
    if (window.isVisible())
        return;
    const NotAskedFor quiet(window);
    window.show();
}

void restoreQuietly(QWidget& window)
{
    if (!window.isMinimized())
        return;
    // A window manager frames a window mapped afresh as a new one, and may put it elsewhere.
    if (auto* placement = window.findChild<WindowPlacement*>(QString(), Qt::FindDirectChildrenOnly))
        placement->keepPlaceWhenFramedAgain();
    window.hide();
    const NotAskedFor quiet(window);
    // Qt maps it as it leaves the minimised state, before it writes the state it
    // maps with: a window manager that still read "minimised" there would
    // de-iconify it at the next mapping, and with that give it the keyboard.
    if (QWindow* handle = window.windowHandle())
        mapAsNormal(*handle);
    window.showNormal();
}

} // namespace kronalo
