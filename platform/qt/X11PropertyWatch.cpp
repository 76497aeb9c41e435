// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/X11PropertyWatch.h"

#include <cstdlib>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtGui/qpa/qplatformnativeinterface.h>

#include "platform/qt/X11Connection.h"

// Xlib's, declared here: its header's macros would break Qt's that follow.
extern "C" char* XDisplayString(Display* display);

namespace kronalo {

namespace {

constexpr std::uint32_t kPropertyChange = XCB_EVENT_MASK_PROPERTY_CHANGE;

// The display Qt talks to, as Xlib names it (Qt may have been given -display).
const char* qtDisplayName()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    return display ? XDisplayString(display) : nullptr;
}

bool later(std::uint32_t a, std::uint32_t b)
{
    // Server times wrap; the nearer half-circle ahead counts as later.
    return static_cast<std::int32_t>(a - b) > 0;
}

} // namespace

X11PropertyWatch::X11PropertyWatch(QWidget& window) : QObject(&window), m_window{window} {}

X11PropertyWatch::~X11PropertyWatch()
{
    stop();
}

void X11PropertyWatch::start()
{
    const auto win = static_cast<xcb_window_t>(m_window.internalWinId());
    if (m_connection && win == m_watched)
        return;
    stop();
    xcb_connection_t* qt = x11Connection();
    const char* display = qt && win ? qtDisplayName() : nullptr;
    if (!display)
        return;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(qt, xcb_get_window_attributes(qt, win), nullptr);
    if (!attributes)
        return;
    m_qtMask = attributes->your_event_mask;
    std::free(attributes);
    xcb_connection_t* own = xcb_connect(display, nullptr);
    if (xcb_connection_has_error(own)) {
        xcb_disconnect(own);
        return;
    }
    // Selected here, and known to be (a round trip), before Qt's connection lets go:
    // no notification falls between the two.
    xcb_change_window_attributes(own, win, XCB_CW_EVENT_MASK, &kPropertyChange);
    std::free(xcb_get_input_focus_reply(own, xcb_get_input_focus(own), nullptr));
    m_connection = own;
    m_watched = win;
    for (const char* name : {"WM_NAME", "_NET_WM_NAME", "WM_ICON_NAME", "_NET_WM_ICON_NAME", "_NET_WM_VISIBLE_NAME",
                             "_NET_WM_VISIBLE_ICON_NAME"})
        m_echoes.insert(internAtom(qt, name));
    leaveToQt(false);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Whenever the GUI thread is up, before it sleeps and in a loop that does not.
    QAbstractEventDispatcher* dispatcher = QCoreApplication::eventDispatcher();
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &X11PropertyWatch::read);
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, &X11PropertyWatch::read);
}

void X11PropertyWatch::stop()
{
    if (!m_connection)
        return;
    disconnect(QCoreApplication::eventDispatcher(), nullptr, this, nullptr);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
    if (static_cast<xcb_window_t>(m_window.internalWinId()) == m_watched)
        leaveToQt(true);
    xcb_disconnect(m_connection);
    m_connection = nullptr;
    m_watched = 0;
}

void X11PropertyWatch::leaveToQt(bool leave)
{
    if (xcb_connection_t* qt = x11Connection()) {
        const std::uint32_t mask = leave ? m_qtMask : m_qtMask & ~kPropertyChange;
        xcb_change_window_attributes(qt, m_watched, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(qt);
    }
}

void X11PropertyWatch::read()
{
    if (!m_connection)
        return;
    if (static_cast<xcb_window_t>(m_window.internalWinId()) != m_watched) {
        stop(); // Qt made the window anew, with its own selection; started again for it later
        return;
    }
    bool handedOn = false;
    std::uint32_t newest = m_serverTime;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            if (later(notify->time, newest))
                newest = notify->time;
            // Sent with no event mask, an event goes to the client that made the
            // window: Qt's connection, as if it had come from the server.
            if (!m_echoes.count(notify->atom)) {
                xcb_send_event(m_connection, 0, m_watched, XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(event));
                handedOn = true;
            }
        }
        std::free(event);
    }
    if (handedOn)
        xcb_flush(m_connection);
    if (newest != m_serverTime) {
        m_serverTime = newest;
        using SetAppTime = void (*)(QScreen*, xcb_timestamp_t);
        if (QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface()) {
            if (auto set = reinterpret_cast<SetAppTime>(
                    reinterpret_cast<void (*)()>(native->nativeResourceFunctionForScreen("setapptime"))))
                set(m_window.screen(), newest);
        }
    }
}

bool X11PropertyWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // On Qt's connection: Qt set the window's events anew (it does with its flags),
    // and they are let go again. A notification we handed on has the sent flag.
    if (event->response_type == XCB_PROPERTY_NOTIFY
        && reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == m_watched)
        leaveToQt(false);
    return false;
}

} // namespace kronalo
