// SPDX-License-Identifier: GPL-3.0-or-later
// What a real X11 window manager sees of our windows: stay-on-top state, the
// place by the outer frame, and a window whose property changes are watched on a
// connection of their own. Runs on the xcb platform under Xvfb and openbox (run_x11.sh).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/qt/LinuxPlatform.h"
#include "platform/qt/WindowPlacement.h"
#include "platform/qt/X11PropertyWatch.h"

using namespace Qt::Literals::StringLiterals;

using namespace kronalo;

namespace {

xcb_connection_t* connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::string bytes;
};

// Reads a property fresh from the server (a round trip, so earlier requests landed).
Property windowProperty(QWidget& window, const char* name)
{
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection(), 0, static_cast<xcb_window_t>(window.winId()), atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection(), cookie, nullptr);
    Property result;
    if (reply) {
        result.type = reply->type;
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
        result.bytes.assign(data, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return result;
}

bool hasState(QWidget& window, const char* state)
{
    const Property states = windowProperty(window, "_NET_WM_STATE");
    const xcb_atom_t wanted = atom(state);
    for (std::size_t i = 0; i + sizeof(xcb_atom_t) <= states.bytes.size(); i += sizeof(xcb_atom_t)) {
        xcb_atom_t a;
        std::memcpy(&a, states.bytes.data() + i, sizeof a);
        if (a == wanted)
            return true;
    }
    return false;
}

// Counts the property notifications of one window that reach Qt's connection from the server.
class PropertyNotifyCounter : public QAbstractNativeEventFilter {
public:
    explicit PropertyNotifyCounter(xcb_window_t window) : m_window(window)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PropertyNotifyCounter() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    int count = 0;

protected:
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (event->response_type == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t*>(event)->window == m_window)
            ++count;
        return false;
    }

private:
    xcb_window_t m_window;
};

// Asks the window manager, as a pager or a taskbar does, to minimise or to bring back the window.
void askWindowManager(QWidget& window, const char* message, std::uint32_t value)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = atom(message);
    event.data.data32[0] = value;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    xcb_send_event(connection(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection());
}

class HideCounter : public QObject {
public:
    int hides = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        hides += event->type() == QEvent::Hide;
        return false;
    }
};

} // namespace

class TestX11Window : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void topmostReachesTheWindowManagerInPlace();
    void watchedTitlesWakeNothingAndTheStateStillReachesQt();
    void centredOuterPos_data();
    void centredOuterPos();
    void placedByTheOuterFrameBeforeItIsFramed_data();
    void placedByTheOuterFrameBeforeItIsFramed();
};

void TestX11Window::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb")
        QFAIL("needs an X server: run it through run_x11.sh");
}

void TestX11Window::topmostReachesTheWindowManagerInPlace()
{
    LinuxPlatform platform;
    QWidget main;
    main.resize(200, 100);
    platform.registerWindow(WindowId::Main, &main);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QVERIFY(!hasState(main, "_NET_WM_STATE_ABOVE"));
    const WId id = main.winId();
    const QPoint where = main.pos();
    HideCounter hides;
    main.installEventFilter(&hides);

    platform.setTopmost(WindowId::Main);

    QTRY_VERIFY(hasState(main, "_NET_WM_STATE_ABOVE"));
    QCOMPARE(hides.hides, 0);
    QCOMPARE(main.winId(), id);
    QCOMPARE(main.pos(), where);
    QCOMPARE(main.size(), QSize(200, 100));
}

void TestX11Window::watchedTitlesWakeNothingAndTheStateStillReachesQt()
{
    QWidget main;
    main.resize(200, 100);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTRY_VERIFY(main.frameGeometry() != main.geometry());
    X11PropertyWatch watch(main);
    watch.start();
    QVERIFY(watch.watching());
    PropertyNotifyCounter counter(static_cast<xcb_window_t>(main.winId()));

    // A second of timing: the icon name every tenth, the title every second.
    for (int i = 0; i < 10; ++i) {
        main.setWindowIconText(u"KRN:00:00'0%1\"00"_s.arg(i));
        if (i % 5 == 0)
            main.setWindowTitle(u"Kronalo[9:00:0%1]"_s.arg(i));
        QTest::qWait(20);
    }
    // Only Qt's own property, and none of the answers came to Qt's connection.
    QCOMPARE(windowProperty(main, "_NET_WM_ICON_NAME").bytes, std::string("KRN:00:00'09\"00"));
    QCOMPARE(windowProperty(main, "WM_ICON_NAME").type, xcb_atom_t{XCB_ATOM_NONE});
    QTest::qWait(100);
    QCOMPARE(counter.count, 0);

    // Minimised and brought back by the window manager: Qt learns both.
    askWindowManager(main, "WM_CHANGE_STATE", 3); // IconicState
    QTRY_VERIFY(main.isMinimized());
    askWindowManager(main, "_NET_ACTIVE_WINDOW", 2); // as a pager asks
    QTRY_VERIFY(!main.isMinimized());
    QCOMPARE(counter.count, 0);
}

void TestX11Window::centredOuterPos_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("expected");

    // A window 300 x 200 outside; the areas are primary screens or desktops.
    QTest::addRow("at 0,0") << QRect(0, 0, 1280, 1024) << QPoint(490, 412);
    QTest::addRow("right of and below another screen") << QRect(1920, 56, 1280, 1024) << QPoint(2410, 468);
    QTest::addRow("left of the origin") << QRect(-1280, 0, 1280, 1024) << QPoint(-790, 412);
    QTest::addRow("odd room left over") << QRect(0, 0, 1281, 1025) << QPoint(490, 412);
}

void TestX11Window::centredOuterPos()
{
    QFETCH(QRect, area);
    QFETCH(QPoint, expected);
    QCOMPARE(WindowPlacement::centredOuterPos(area, QSize(300, 200)), expected);
}

void TestX11Window::placedByTheOuterFrameBeforeItIsFramed_data()
{
    QTest::addColumn<bool>("centred");
    QTest::addColumn<bool>("learntAtShow");
    QTest::addRow("centred") << true << false;
    QTest::addRow("in the bottom-right corner") << false << false;
    QTest::addRow("in the corner, the frame learnt at the showing") << false << true;
}

// The outer size is known before the window manager frames the window, so a
// window placed before its first showing lands by its frame, not its client area.
void TestX11Window::placedByTheOuterFrameBeforeItIsFramed()
{
    QFETCH(bool, centred);
    QFETCH(bool, learntAtShow);
    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    window.setFixedSize(197, 132);
    WindowPlacement placement(window, learntAtShow ? WindowPlacement::FrameWait::AtShow
                                                   : WindowPlacement::FrameWait::WhenNeeded);
    if (learntAtShow) {
        QCOMPARE(placement.outerSize(), window.size()); // no frame counted, none waited for
        QVERIFY2(placement.learnFrame(), "the announced frame changes the outer size");
        QVERIFY2(!placement.learnFrame(), "learnt once");
    }
    const QSize outer = placement.outerSize();
    QVERIFY2(outer.height() > window.height(), "the window manager announced a title bar");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint at = centred ? WindowPlacement::centredOuterPos(screen, outer)
                              : screen.bottomRight() + QPoint(1, 1) - QPoint(outer.width(), outer.height());
    placement.moveOuter(at);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTRY_COMPARE(window.frameGeometry(), QRect(at, outer));
    QCOMPARE(placement.outerPos(), at);
}

QTEST_MAIN(TestX11Window)
#include "tst_x11window.moc"
