// SPDX-License-Identifier: GPL-3.0-or-later
// What a real X11 window manager sees of our windows: stay-on-top state, the
// place by the outer frame, and a window whose property changes are watched on a
// connection of their own. Runs on the xcb platform under Xvfb and openbox (run_x11.sh).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
#include "platform/qt/X11WindowState.h"

using namespace Qt::Literals::StringLiterals;

using namespace kronalo;

namespace {

// Checks windows against what the X server itself holds. The helpers intern atoms and read window
// properties over Qt's own connection, so their requests queue behind those Qt has already sent on
// it. The tests drive LinuxPlatform and WindowPlacement, then compare properties, window ids and
// frame geometry. Results that the window manager brings about are polled for, while properties
// the program sets itself are read at once. The native interface exists only on the xcb platform,
// which initTestCase makes sure of before a test gets here.
xcb_connection_t* connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Creates the atom if the server does not know it yet, so a name nobody has used still gives a
// value to compare with. A failed request gives XCB_ATOM_NONE; freeing the null reply is harmless.
xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

// A failed read and a property that is not set look the same: no type and no bytes.
struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    std::string bytes;
};

// Reads a property fresh from the server (a round trip, so earlier requests landed).
Property propertyOf(xcb_window_t window, const char* name)
{
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection(), 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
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

Property windowProperty(QWidget& window, const char* name)
{
    return propertyOf(static_cast<xcb_window_t>(window.winId()), name);
}

// The property is a packed list of 4-byte atoms: 12 bytes are three states. A window without the
// property has no state at all.
bool hasState(QWidget& window, const char* state)
{
    const Property states = windowProperty(window, "_NET_WM_STATE");
    const xcb_atom_t wanted = atom(state);
    for (std::size_t i = 0; i + sizeof(xcb_atom_t) <= states.bytes.size(); i += sizeof(xcb_atom_t)) {
        xcb_atom_t a;
        // Copied out, since the bytes of a string need not be aligned for an atom.
        std::memcpy(&a, states.bytes.data() + i, sizeof a);
        if (a == wanted)
            return true;
    }
    return false;
}

std::vector<xcb_window_t> atomsOrWindows(const Property& property)
{
    std::vector<xcb_window_t> values(property.bytes.size() / sizeof(xcb_window_t));
    std::memcpy(values.data(), property.bytes.data(), values.size() * sizeof(xcb_window_t));
    return values;
}

Property rootProperty(const char* name)
{
    return propertyOf(xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root, name);
}

// Where the window manager has a window in its stacking, bottom first; -1 when not there.
int stackingIndex(QWidget& window)
{
    const std::vector<xcb_window_t> order = atomsOrWindows(rootProperty("_NET_CLIENT_LIST_STACKING"));
    const auto at = std::find(order.begin(), order.end(), static_cast<xcb_window_t>(window.winId()));
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

// The main window registered with the platform and shown at 200×100, as the
// window tests below start from.
bool showRegistered(LinuxPlatform& platform, QWidget& main)
{
    main.resize(200, 100);
    platform.registerWindow(WindowId::Main, &main);
    main.show();
    return QTest::qWaitForWindowExposed(&main);
}

// Asks the window manager, as a pager would, to take the window out of the above layer.
void dropAbove(QWidget& window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = atom("_NET_WM_STATE");
    event.data.data32[0] = 0; // remove
    event.data.data32[1] = atom("_NET_WM_STATE_ABOVE");
    event.data.data32[3] = 2;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
    xcb_send_event(connection(), 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection());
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

// A window of another program, which the user types in: its own connection,
// given the focus as a taskbar gives it.
class OtherProgram {
public:
    OtherProgram() : m_connection(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 600, 400, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, m_window);
        xcb_flush(m_connection);
    }
    ~OtherProgram() { xcb_disconnect(m_connection); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    xcb_window_t window() const { return m_window; }
    void takeFocus() const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = m_window;
        event.type = atom("_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // from a pager or taskbar
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    xcb_window_t m_window = XCB_WINDOW_NONE;
};

bool isActive(xcb_window_t window)
{
    const std::vector<xcb_window_t> active = atomsOrWindows(rootProperty("_NET_ACTIVE_WINDOW"));
    return !active.empty() && active[0] == window;
}

// The main window's flags: a title bar with a close box only.
constexpr Qt::WindowFlags kMainFlags =
    Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint;

// Counts the hides of the window it filters. Changing a widget's window flags in Qt hides it, so a
// count of 0 shows that the state was changed some other way.
class HideCounter : public QObject {
public:
    int hides = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        hides += event->type() == QEvent::Hide;
        // Lets the event go on to the window.
        return false;
    }
};

} // namespace

class TestX11Window : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void topmostReachesTheWindowManagerInPlace();
    void topmostAgainSendsNoStackingRequest();
    void topmostIsAskedAgainOnlyWhereTheWindowManagerDroppedIt();
    void restoringLeavesTheKeyboardWhereItIs();
    void theMainWindowMayBeMinimisedWithoutAButton();
    void mappedAsNormalWhateverStateTheWindowManagerLeft();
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
    QVERIFY(showRegistered(platform, main));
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

// The layer is asked for once: a raise on top of it would give the focus away
// (xfwm4) or flag the window (KWin) while the user types elsewhere.
void TestX11Window::topmostAgainSendsNoStackingRequest()
{
    LinuxPlatform platform;
    QWidget main(nullptr, kMainFlags);
    QVERIFY(showRegistered(platform, main));
    QWidget other(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    other.resize(200, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QTRY_VERIFY(stackingIndex(other) > stackingIndex(main) && stackingIndex(main) >= 0);

    for (int i = 0; i < 3; ++i)
        platform.setTopmost(WindowId::Main);
    QTest::qWait(300);

    QVERIFY2(stackingIndex(other) > stackingIndex(main), "the main window was raised over the other");
    QVERIFY(hasState(main, "_NET_WM_STATE_ABOVE"));
}

void TestX11Window::topmostIsAskedAgainOnlyWhereTheWindowManagerDroppedIt()
{
    LinuxPlatform platform;
    QWidget main(nullptr, kMainFlags);
    QVERIFY(showRegistered(platform, main));
    QTRY_VERIFY(hasState(main, "_NET_WM_STATE_ABOVE"));
    platform.setTopmost(WindowId::Main);

    dropAbove(main);
    QTRY_VERIFY(!hasState(main, "_NET_WM_STATE_ABOVE"));
    QTest::qWait(100); // the program hears of the change as the heartbeat's next tick would
    platform.setTopmost(WindowId::Main);
    QTRY_VERIFY(hasState(main, "_NET_WM_STATE_ABOVE"));
}

// The alarm restores a minimised window while the user types in another one:
// openbox hands the keyboard to every window it de-iconifies.
void TestX11Window::restoringLeavesTheKeyboardWhereItIs()
{
    LinuxPlatform platform;
    QWidget main(nullptr, kMainFlags);
    main.move(300, 200);
    QVERIFY(showRegistered(platform, main));
    const OtherProgram typedIn;
    QTRY_VERIFY((typedIn.takeFocus(), isActive(typedIn.window())));
    const QRect place = main.frameGeometry();
    platform.minimizeApplication();
    QTRY_VERIFY(!main.isVisible() || main.isMinimized());
    QTRY_VERIFY(hasState(main, "_NET_WM_STATE_HIDDEN"));

    QVERIFY(platform.restoreApplication());

    QTRY_VERIFY(!hasState(main, "_NET_WM_STATE_HIDDEN") && stackingIndex(main) >= 0);
    QVERIFY(main.isVisible() && !main.isMinimized());
    QTest::qWait(300);
    QVERIFY2(isActive(typedIn.window()), "the window typed in keeps the focus");
    QTRY_COMPARE(main.frameGeometry(), place);
    QVERIFY(!platform.restoreApplication());
}

// Without a minimise button, as the design has it, but minimised when timing
// starts in run-minimised mode: mutter minimises only what the Motif functions
// allow (openbox, here, ignores them; the GNOME end-to-end case shows mutter).
void TestX11Window::theMainWindowMayBeMinimisedWithoutAButton()
{
    LinuxPlatform platform;
    QWidget main(nullptr, kMainFlags);
    QVERIFY(showRegistered(platform, main));
    // flags, functions, decorations: minimise among the functions, no button for it.
    const auto motif = [&main] {
        const Property hints = windowProperty(main, "_MOTIF_WM_HINTS");
        std::vector<std::uint32_t> v(hints.bytes.size() / 4);
        std::memcpy(v.data(), hints.bytes.data(), v.size() * 4);
        return v;
    };
    constexpr std::uint32_t kMinimize = 1u << 3, kMinimizeButton = 1u << 5;
    QVERIFY(motif().size() >= 3);
    QVERIFY(motif()[1] & kMinimize);
    QVERIFY(!(motif()[2] & kMinimizeButton));
    // The flags set again (the above layer) make Qt write its hints again.
    main.windowHandle()->setFlags(main.windowHandle()->flags() & ~Qt::WindowStaysOnTopHint);
    platform.setTopmost(WindowId::Main);
    QTRY_VERIFY(hasState(main, "_NET_WM_STATE_ABOVE"));
    QVERIFY(motif()[1] & kMinimize);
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
    // 1920 + (1280 - 300) / 2 = 2410 and 56 + (1024 - 200) / 2 = 468: the area's own corner
    // counts, not just its size.
    QTest::addRow("right of and below another screen") << QRect(1920, 56, 1280, 1024) << QPoint(2410, 468);
    // -1280 + 490 = -790.
    QTest::addRow("left of the origin") << QRect(-1280, 0, 1280, 1024) << QPoint(-790, 412);
    // 981 and 825 pixels are left over; half of each is rounded down to 490 and 412.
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
    // AtShow leaves the frame out until learnFrame is called; with WhenNeeded, outerSize has to
    // supply it by itself.
    WindowPlacement placement(window, learntAtShow ? WindowPlacement::FrameWait::AtShow
                                                   : WindowPlacement::FrameWait::WhenNeeded);
    if (learntAtShow) {
        QCOMPARE(placement.outerSize(), window.size()); // no frame counted, none waited for
        QVERIFY2(placement.learnFrame(), "the announced frame changes the outer size");
        QVERIFY2(!placement.learnFrame(), "learnt once");
    }
    // Taken before the showing and compared with the real frame at the end, so a wrong forecast
    // fails the test.
    const QSize outer = placement.outerSize();
    QVERIFY2(outer.height() > window.height(), "the window manager announced a title bar");
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // QRect::bottomRight lies one pixel inside the edge, hence the added 1,1. On a 1280 x 1024
    // screen at the origin, an outer size of 200 x 150 gives 1080, 874.
    const QPoint at = centred ? WindowPlacement::centredOuterPos(screen, outer)
                              : screen.bottomRight() + QPoint(1, 1) - QPoint(outer.width(), outer.height());
    placement.moveOuter(at);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The frame comes from the window manager after the showing, so position and size are polled
    // for together.
    QTRY_COMPARE(window.frameGeometry(), QRect(at, outer));
    QCOMPARE(placement.outerPos(), at);
}

// A window manager slow to withdraw a minimised window leaves its own state on
// it; Qt merges what it finds into the state it maps the window with, and a
// window manager minimises a window mapped hidden (mutter, and openbox here).
void TestX11Window::mappedAsNormalWhateverStateTheWindowManagerLeft()
{
    QWidget main(nullptr, kMainFlags);
    main.resize(200, 100);
    main.createWinId();
    const xcb_atom_t left[] = {atom("_NET_WM_STATE_HIDDEN"), atom("_NET_WM_STATE_ABOVE")};
    xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(main.winId()),
                        atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 32, 2, left);

    mapAsNormal(*main.windowHandle());
    main.show();

    // What the window manager finds when it manages the window (openbox
    // rewrites the state at once, and ignores a hidden one: mutter does not).
    QVERIFY2(!hasState(main, "_NET_WM_STATE_HIDDEN"), "mapped with the minimised state");
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QTRY_VERIFY(hasState(main, "_NET_WM_STATE_ABOVE"));
    QVERIFY(!main.isMinimized());
}

// Creates a QApplication, which a QWidget cannot do without.
QTEST_MAIN(TestX11Window)
#include "tst_x11window.moc"
