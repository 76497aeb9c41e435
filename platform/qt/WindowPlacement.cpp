// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/WindowPlacement.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "platform/qt/X11Connection.h"

namespace kronalo {

namespace {

const xcb_screen_t* firstScreen(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
}

// _NET_FRAME_EXTENTS is left, right, top, bottom.
std::optional<QMargins> frameExtents(xcb_connection_t* c, xcb_window_t win, xcb_atom_t extents)
{
    const std::vector<std::uint32_t> v = cardinals(c, win, extents, XCB_ATOM_CARDINAL, 4);
    if (v.size() != 4)
        return std::nullopt;
    return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]), static_cast<int>(v[3]));
}

// A mapped window as the X server sees it, in the display's own pixels.
struct NativeFrame {
    QPoint clientPos; // the client window's top-left on the root window
    QMargins margins; // the window manager's frame, as it announces it
};

// Nothing when the window is not an X11 window or has no frame yet.
std::optional<NativeFrame> nativeFrame(const QWidget& window)
{
    xcb_connection_t* c = x11Connection();
    if (!c || !window.isVisible())
        return std::nullopt;
    const auto win = static_cast<xcb_window_t>(window.winId());
    const std::optional<QMargins> margins = frameExtents(c, win, internAtom(c, "_NET_FRAME_EXTENTS"));
    const xcb_screen_t* screen = firstScreen(c);
    if (!margins || !screen)
        return std::nullopt;
    const auto cookie = xcb_translate_coordinates(c, win, screen->root, 0, 0);
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(c, cookie, nullptr);
    if (!reply)
        return std::nullopt;
    NativeFrame frame{QPoint(reply->dst_x, reply->dst_y), *margins};
    std::free(reply);
    return frame;
}

// Moves a framed window so the frame's outer top-left sits at outerPos, to the
// display's own pixel.
void moveFrameNative(QWidget& window, QPoint outerPos, const QMargins& margins)
{
    xcb_connection_t* c = x11Connection();
    if (!c)
        return;
    const auto win = static_cast<xcb_window_t>(window.winId());
    // ICCCM: with static gravity the window manager takes the request as the
    // client's position, otherwise (Qt sets north-west) as the frame's.
    constexpr std::uint32_t kWinGravityFlag = 1u << 9;
    constexpr std::size_t kWinGravityField = 17;
    const std::vector<std::uint32_t> hints = cardinals(c, win, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 18);
    const bool staticGravity = hints.size() > kWinGravityField && (hints[0] & kWinGravityFlag)
                               && hints[kWinGravityField] == XCB_GRAVITY_STATIC;
    const QPoint at = staticGravity ? outerPos + QPoint(margins.left(), margins.top()) : outerPos;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(at.x()), static_cast<std::uint32_t>(at.y())};
    xcb_configure_window(c, win, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(c);
}

// Asks the window manager (EWMH _NET_REQUEST_FRAME_EXTENTS) which frame it will
// give the window; it answers by setting _NET_FRAME_EXTENTS on the window, which
// is read when the frame is needed. False when no window manager is there that
// says it answers, so nothing is awaited.
bool requestFrameExtents(xcb_connection_t* c, xcb_window_t win)
{
    const xcb_screen_t* screen = firstScreen(c);
    const xcb_atom_t request = internAtom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (!screen || request == XCB_ATOM_NONE
        || cardinals(c, screen->root, internAtom(c, "_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1).empty())
        return false;
    const std::vector<std::uint32_t> supported =
        cardinals(c, screen->root, internAtom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (std::find(supported.begin(), supported.end(), request) == supported.end())
        return false;
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = win;
    ev.type = request;
    xcb_send_event(c, 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    return true;
}

} // namespace

WindowPlacement::WindowPlacement(QWidget& window, FrameWait frameWait)
    : QObject(&window)
    , m_window{window}
    , m_frameWait{frameWait}
{
    // The native window is created here, unmapped, so the window manager can answer
    // for it while the program goes on.
    if (xcb_connection_t* c = x11Connection()) {
        m_frameAsked = requestFrameExtents(c, static_cast<xcb_window_t>(window.winId()));
        window.windowHandle()->installEventFilter(this);
    }
    window.installEventFilter(this);
    if (onX11())
        QCoreApplication::instance()->installNativeEventFilter(this);
}

WindowPlacement::~WindowPlacement()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool WindowPlacement::onX11() const
{
    return QGuiApplication::platformName() == u"xcb";
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Move)
        applyPendingPosition();
    // The native window's last stop before it is mapped. On a display finer than
    // Qt's pixels, a frame an odd number of them wide leaves the client between two
    // of Qt's positions: it is put on the display's own pixel here, so the window
    // manager maps it there.
    if (watched == m_window.windowHandle() && event->type() == QEvent::Show && m_pendingOuterPos
        && !announcedMargins().isNull())
        moveToTheDisplayPixel(*m_pendingOuterPos);
    return false;
}

bool WindowPlacement::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_pendingOuterPos || eventType != "xcb_generic_event_t")
        return false;
    const auto win = static_cast<xcb_window_t>(m_window.internalWinId());
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    bool ours = false;
    // What a window manager does while it frames a window: it reparents it into
    // the frame, announces the frame's extents, and moves it.
    switch (event->response_type & 0x7f) {
    case XCB_REPARENT_NOTIFY:
        ours = reinterpret_cast<const xcb_reparent_notify_event_t*>(event)->window == win;
        break;
    case XCB_CONFIGURE_NOTIFY:
        ours = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == win;
        break;
    case XCB_MAP_NOTIFY:
        ours = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == win;
        // A window manager maps the window once it has framed it.
        if (ours)
            m_framingAgain = false;
        break;
    case XCB_PROPERTY_NOTIFY:
        ours = reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == win;
        break;
    default:
        break;
    }
    // After Qt has handled the event, so it sees the frame too.
    if (ours)
        QMetaObject::invokeMethod(this, &WindowPlacement::applyPendingPosition, Qt::QueuedConnection);
    return false;
}

bool WindowPlacement::frameKnown() const
{
    if (!onX11())
        return true;
    if (m_framingAgain)
        return false;
    return m_window.isVisible() && m_window.frameGeometry() != m_window.geometry();
}

QMargins WindowPlacement::frameMargins() const
{
    if (frameKnown()) {
        const QRect f = m_window.frameGeometry();
        const QRect g = m_window.geometry();
        return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
    }
    return announcedMargins();
}

QMargins WindowPlacement::announcedMargins() const
{
    if (m_frameWait == FrameWait::WhenNeeded)
        awaitFrame();
    else if (!m_frameAwaited)
        m_answeredWithoutFrame = true;
    return m_announcedMargins;
}

void WindowPlacement::awaitFrame() const
{
    using Clock = std::chrono::steady_clock;
    if (m_frameAwaited)
        return;
    m_frameAwaited = true;
    xcb_connection_t* c = x11Connection();
    if (!m_frameAsked || !c)
        return;
    const auto win = static_cast<xcb_window_t>(m_window.winId());
    const xcb_atom_t extents = internAtom(c, "_NET_FRAME_EXTENTS");
    // A window manager answers within a few milliseconds, and usually has long
    // before the window is shown; one that hangs is not waited for long.
    const auto deadline = Clock::now() + std::chrono::milliseconds(300);
    while (!xcb_connection_has_error(c)) {
        if (const std::optional<QMargins> margins = frameExtents(c, win, extents)) {
            m_announcedMargins = *margins;
            return;
        }
        if (Clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool WindowPlacement::learnFrame()
{
    if (m_frameAwaited)
        return false;
    awaitFrame();
    return m_answeredWithoutFrame && !m_announcedMargins.isNull();
}

double WindowPlacement::nativeScale() const
{
    // Qt's pixels are those of the 96-dpi layout; an X11 display's may be finer.
    if (!onX11())
        return 1.0;
    return m_window.devicePixelRatioF();
}

QMargins WindowPlacement::nativeMargins() const
{
    if (const auto frame = nativeFrame(m_window))
        return frame->margins;
    return announcedMargins();
}

QSize WindowPlacement::outerSize() const
{
    const double s = nativeScale();
    if (s == 1.0) {
        const QMargins m = frameMargins();
        return {m_window.width() + m.left() + m.right(), m_window.height() + m.top() + m.bottom()};
    }
    // A frame an odd number of the display's pixels wide covers part of one of
    // Qt's: it counts whole, and the window is placed by its bottom-right corner.
    const QMargins m = nativeMargins();
    const auto whole = [s](double pixels) { return static_cast<int>(std::ceil(pixels / s - 1e-9)); };
    return {whole(m_window.width() * s + m.left() + m.right()), whole(m_window.height() * s + m.top() + m.bottom())};
}

QPoint WindowPlacement::outerPos() const
{
    if (m_heldPos)
        return *m_heldPos;
    if (m_pendingOuterPos && !frameKnown())
        return *m_pendingOuterPos;
    if (nativeScale() != 1.0) {
        if (const auto frame = nativeFrame(m_window)) {
            const double s = nativeScale();
            const QSize size = outerSize();
            const double right = frame->clientPos.x() + m_window.width() * s + frame->margins.right();
            const double bottom = frame->clientPos.y() + m_window.height() * s + frame->margins.bottom();
            return {qRound(right / s) - size.width(), qRound(bottom / s) - size.height()};
        }
    }
    // For a top-level window pos() is the outer frame's top-left; before the frame
    // exists it is the position last asked for.
    return m_window.pos();
}

void WindowPlacement::moveOuter(QPoint outerPos)
{
    m_heldPos.reset();
    if (frameKnown()) {
        m_window.move(outerPos);
        moveToTheDisplayPixel(outerPos);
        return;
    }
    m_pendingOuterPos = outerPos;
    const QMargins m = announcedMargins();
    if (m.isNull()) {
        m_window.move(outerPos);
        return;
    }
    // Qt learns the frame only after the window is mapped, and would map it by its
    // client area where its frame belongs, then move it. Placed by its client area
    // inside the announced frame, it is mapped in its place.
    const double scale = nativeScale();
    const QPoint inside(qRound(m.left() / scale), qRound(m.top() / scale));
    m_window.setGeometry(QRect(outerPos + inside, m_window.size()));
}

void WindowPlacement::holdPosition()
{
    if (m_window.isVisible())
        m_heldPos = outerPos();
}

void WindowPlacement::keepPlaceWhenFramedAgain()
{
    if (!onX11() || !m_window.isVisible())
        return;
    m_pendingOuterPos = outerPos();
    m_heldPos.reset();
    m_framingAgain = true;
}

QPoint WindowPlacement::centredOuterPos(const QRect& area, QSize outerSize)
{
    return {area.left() + (area.width() - outerSize.width()) / 2,
            area.top() + (area.height() - outerSize.height()) / 2};
}

void WindowPlacement::moveToTheDisplayPixel(QPoint outerPos)
{
    const double s = nativeScale();
    if (s == 1.0)
        return;
    const QSize size = outerSize();
    const QMargins m = nativeMargins();
    const QPoint bottomRight(qRound((outerPos.x() + size.width()) * s), qRound((outerPos.y() + size.height()) * s));
    const QPoint outer(bottomRight.x() - qRound(m_window.width() * s) - m.left() - m.right(),
                       bottomRight.y() - qRound(m_window.height() * s) - m.top() - m.bottom());
    moveFrameNative(m_window, outer, m);
}

void WindowPlacement::applyPendingPosition()
{
    if (!m_pendingOuterPos || !frameKnown())
        return;
    const QPoint p = *m_pendingOuterPos;
    m_pendingOuterPos.reset();
    if (nativeScale() != 1.0) {
        // Straight to the display's pixel: through Qt's pixels it would step off
        // it first, where Qt's grid misses it.
        moveToTheDisplayPixel(p);
        return;
    }
    if (m_window.pos() != p)
        m_window.move(p);
    if (onX11()) {
        // Qt may not have heard yet where the window manager put the window, and
        // then takes it to be at p already; and a window manager may place a
        // window that asked for 0,0 as one that asked for nothing. Asked of the
        // window manager itself, the place holds.
        moveFrameNative(m_window, p, nativeMargins());
    }
}

} // namespace kronalo
