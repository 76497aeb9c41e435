// SPDX-License-Identifier: GPL-3.0-or-later
// What a real X11 window manager sees of our windows: stay-on-top state and the
// minimised text. Runs on the xcb platform under Xvfb and openbox (run_x11.sh).
#include <cstdlib>
#include <cstring>
#include <string>

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/qt/LinuxPlatform.h"
#include "platform/qt/WindowPlacement.h"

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
Property windowProperty(QWidget& window, const char* name)
{
    // Asks for any type, so the caller can check which one was stored. The length counts 4-byte
    // units, so up to 16384 bytes are read. winId creates the native window if there is none yet.
    const xcb_get_property_cookie_t cookie = xcb_get_property(
        connection(), 0, static_cast<xcb_window_t>(window.winId()), atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection(), cookie, nullptr);
    Property result;
    if (reply) {
        result.type = reply->type;
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
        // The value has no terminating zero and belongs to the reply, so it is copied by length
        // before the reply is freed.
        result.bytes.assign(data, static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return result;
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
    void iconNameFollowsTheApplicationTitle_data();
    void iconNameFollowsTheApplicationTitle();
    void iconNameSetBeforeMappingIsThereOnceShown();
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
    // A window recreated for the change would come back with another id.
    const WId id = main.winId();
    const QPoint where = main.pos();
    HideCounter hides;
    main.installEventFilter(&hides);

    platform.setTopmost(WindowId::Main);

    // The window manager sets this state in its own time, so it is polled for. The checks below
    // come after it, when a hide or a move would already have happened.
    QTRY_VERIFY(hasState(main, "_NET_WM_STATE_ABOVE"));
    QCOMPARE(hides.hides, 0);
    QCOMPARE(main.winId(), id);
    QCOMPARE(main.pos(), where);
    QCOMPARE(main.size(), QSize(200, 100));
}

void TestX11Window::iconNameFollowsTheApplicationTitle_data()
{
    QTest::addColumn<std::string>("title");
    QTest::addColumn<QString>("wmIconNameType");

    // Pure ASCII, so the older property can keep the plain STRING type, which cannot carry the
    // kanji of the next row.
    QTest::addRow("running, Latin-1") << std::string("KRN:00:01'02\"30") << u"STRING"_s;
    QTest::addRow("time over, Japanese") << std::string("Kronalo[\xe6\x99\x82\xe9\x96\x93\xe8\xb6\x85\xe9\x81\x8e]")
                                         << u"UTF8_STRING"_s;
}

void TestX11Window::iconNameFollowsTheApplicationTitle()
{
    QFETCH(std::string, title);
    QFETCH(QString, wmIconNameType);
    LinuxPlatform platform;
    QWidget main;
    platform.registerWindow(WindowId::Main, &main);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    platform.setApplicationTitle(title);

    // No polling: the program writes the property itself, and the read follows on the same
    // connection.
    const Property net = windowProperty(main, "_NET_WM_ICON_NAME");
    QCOMPARE(net.type, atom("UTF8_STRING"));
    QCOMPARE(net.bytes, title);
    const Property old = windowProperty(main, "WM_ICON_NAME");
    QCOMPARE(old.type, atom(wmIconNameType.toLatin1().constData()));
    // Latin-1 and UTF-8 agree on the ASCII titles; the Japanese one goes as UTF-8.
    QCOMPARE(old.bytes, title);
}

void TestX11Window::iconNameSetBeforeMappingIsThereOnceShown()
{
    LinuxPlatform platform;
    // No window is registered yet, so the title has to be kept and given to the window later.
    platform.setApplicationTitle("Kronalo");
    QWidget main;
    platform.registerWindow(WindowId::Main, &main);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QCOMPARE(windowProperty(main, "_NET_WM_ICON_NAME").bytes, std::string("Kronalo"));
    QCOMPARE(windowProperty(main, "WM_ICON_NAME").bytes, std::string("Kronalo"));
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

// Creates a QApplication, which a QWidget cannot do without.
QTEST_MAIN(TestX11Window)
#include "tst_x11window.moc"
