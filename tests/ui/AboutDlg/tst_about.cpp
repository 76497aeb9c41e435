// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: its layout and texts, its showings, and its help button while
// it runs modally over the main window.
#include <QApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "tests/support/FakePlatform.h"
#include "tests/support/ModalDialog.h"
#include "ui/AboutDlg/AboutDlg.h"
#include "ui/help/HelpViewer.h"

using namespace Qt::Literals::StringLiterals;
using kronalo::HelpCommand;
using kronalo::TAbout;

namespace {

// Sends help requests on to a real viewer, as the program's platform does.
class ViewerPlatform : public kronalo::test::FakePlatform {
public:
    // Owned by the platform and not by the box, so the viewer lives on when the box that asked for
    // help is closed.
    kronalo::HelpViewer viewer;
    void showHelp(const std::string& file, HelpCommand command, int data) override
    {
        FakePlatform::showHelp(file, command, data);
        viewer.open(file, command, data);
    }
};

// What happened inside the modal loop, checked once the loop has ended.
struct ModalRun {
    // The start values are ones the final checks reject (false, -1, no ticks). If the modal step
    // does not run to its end, the test therefore cannot pass by default.
    bool helpAsked = false;
    bool stayedOpen = false;
    bool stayedModal = false;
    bool viewerUsable = false;
    int mainClicks = -1;
    int ticks = 0;
    int result = -1;
};

// A click delivered the way the window system delivers one, so a window that a
// modal dialog blocks does not receive it (a widget-level test click would).
void userClick(QWidget* widget)
{
    QWidget* top = widget->window();
    // The click goes to the native window, so the point must be in the top window's coordinates
    // and the window must have been shown. A 75 by 25 button whose corner lies at (136, 120) in
    // its window is clicked at (173, 132).
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, widget->rect().center()));
}

} // namespace

// Qt Test calls the private slots in turn, and one with a matching _data slot once per row. The
// tests build their own platform and box as locals, so no state passes from one to the next.
class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void window();
    void controls_data();
    void controls();
    void everyControlHasAccessibleName();
    void versionOnEveryShowing();
    void centredFirstThenWhereLeft();
    void closing_data();
    void closing();
    void helpOpensContentsWhileBoxStaysModal();
};

void TestAbout::window()
{
    kronalo::test::FakePlatform platform;
    TAbout about(platform);
    QCOMPARE(about.windowTitle(), u"About"_s);
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    QCOMPARE(about.minimumSize(), QSize(224, 146));
    QCOMPARE(about.maximumSize(), QSize(224, 146));
    QVERIFY(about.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(!about.isVisible()); // created hidden
}

void TestAbout::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // Labels fix only their top-left corner: their size is that of their text.
    QTest::addColumn<QRect>("geometry");
    // Chooses how controls() compares the rectangle. For rows with true only the corner counts, so
    // their width and height of 0 are not compared.
    QTest::addColumn<bool>("sizedToText");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<bool>("boldItalic");

    const QString gothic = u"IPAPGothic"_s;
    QTest::addRow("Bevel1 frames text and icon")
        << u"Bevel1"_s << QString() << QRect(8, 8, 209, 105) << false << gothic << 12 << false;
    QTest::addRow("Image1 shows the icon")
        << u"Image1"_s << QString() << QRect(12, 12, 33, 33) << false << gothic << 12 << false;
    QTest::addRow("Label3 tagline") << u"Label3"_s << u"ワープロ検定の練習に"_s << QRect(76, 12, 0, 0) << true << gothic
                                    << 12 << false;
    QTest::addRow("Label1 title") << u"Label1"_s << u"Kronalo"_s << QRect(52, 28, 0, 0) << true << u"Liberation Serif"_s
                                  << 32 << true;
    QTest::addRow("Label2 version") << u"Label2"_s << u"Ver. 1.00"_s << QRect(64, 64, 0, 0) << true << gothic << 12
                                    << false;
    QTest::addRow("Label4 credit") << u"Label4"_s << u"Kronalo 開発チーム"_s << QRect(64, 88, 0, 0) << true << gothic
                                   << 12 << false;
    QTest::addRow("Button1 OK") << u"Button1"_s << u"OK"_s << QRect(24, 120, 73, 25) << false << gothic << 12 << false;
    QTest::addRow("Button2 help") << u"Button2"_s << u"ヘルプ"_s << QRect(136, 120, 75, 25) << false << gothic << 12
                                  << false;
}

void TestAbout::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(bool, sizedToText);
    QFETCH(QString, family);
    QFETCH(int, pixelSize);
    QFETCH(bool, boldItalic);

    kronalo::test::FakePlatform platform;
    TAbout about(platform);
    about.show();
    auto* widget = about.findChild<QWidget*>(name);
    QVERIFY(widget);

    // A text label's size depends on the font, so it is held against its own size hint and not
    // against fixed numbers.
    if (sizedToText) {
        QCOMPARE(widget->pos(), geometry.topLeft());
        QCOMPARE(widget->size(), widget->sizeHint());
        // Whatever the text's width, it stays inside the bevel.
        QVERIFY(widget->geometry().right() <= 8 + 209);
    } else {
        QCOMPARE(widget->geometry(), geometry);
    }

    // The rows for the bevel and the icon carry no text, so the text check passes over them.
    if (auto* label = qobject_cast<QLabel*>(widget); label && !text.isEmpty())
        QCOMPARE(label->text(), text);
    if (auto* button = qobject_cast<QPushButton*>(widget))
        QCOMPARE(button->text(), text);
    if (name == u"Image1"_s) {
        auto* image = qobject_cast<QLabel*>(widget);
        QCOMPARE(image->pixmap().size(), QSize(32, 32));
    }

    // The stand-in fonts are installed and the one actually used.
    const QFontInfo used(widget->font());
    // QFontInfo reports the font the system matched, where widget->font() would only repeat the
    // request. A missing font thus fails here instead of being replaced unnoticed.
    QCOMPARE(used.family(), family);
    QCOMPARE(used.pixelSize(), pixelSize);
    QCOMPARE(used.bold(), boldItalic);
    QCOMPARE(used.italic(), boldItalic);
}

void TestAbout::everyControlHasAccessibleName()
{
    kronalo::test::FakePlatform platform;
    TAbout about(platform);
    const auto controls = about.findChildren<QWidget*>();
    // The search goes through all levels of children, and the number equals the rows of
    // controls_data(). A control added to the box needs both a row there and a new count here.
    QCOMPARE(controls.size(), 8);
    for (const QWidget* control : controls)
        QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
    QCOMPARE(about.findChild<QLabel*>(u"Label2"_s)->accessibleName(), u"Ver. 1.00"_s);
}

void TestAbout::versionOnEveryShowing()
{
    kronalo::test::FakePlatform platform;
    TAbout about(platform);
    auto* version = about.findChild<QLabel*>(u"Label2"_s);
    QCOMPARE(version->text(), u"Ver. 1.00"_s); // set at creation, before any showing
    for (int showing = 1; showing <= 3; ++showing) {
        about.show();
        QCOMPARE(version->text(), u"Ver. 1.00"_s);
        about.hide();
    }
}

void TestAbout::centredFirstThenWhereLeft()
{
    // The desktop is every screen the platform reports: here 1600 x 900 from (-600, 0).
    kronalo::test::FakePlatform platform;
    platform.screen = {1000, 700, 0, 0};
    platform.otherScreens = {{600, 900, -600, 0}};
    TAbout about(platform);
    about.show();
    // The frame's size is known only once the window is on the screen, and the comparison below
    // depends on it.
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    // QRect::center() rounds within the inclusive edges: x is (-600 + 999) / 2 = 199 and y is (0 +
    // 899) / 2 = 449.
    const QPoint centre = QRect(-600, 0, 1600, 900).center();
    // The frame is unknown before the first showing, so allow for half of it.
    const QRect frame = about.frameGeometry();
    const QPoint off = frame.center() - centre;
    // A frame 232 wide around the 224 of the box allows (232 - 224) / 2 + 1 = 5 pixels, the last
    // one for rounding.
    QVERIFY(qAbs(off.x()) <= (frame.width() - about.width()) / 2 + 1);
    QVERIFY(qAbs(off.y()) <= (frame.height() - about.height()) / 2 + 1);

    // A place well away from the centre, so a second centring on the next showing could not go
    // unnoticed.
    about.move(40, 30);
    about.hide();
    about.show();
    QCOMPARE(about.pos(), QPoint(40, 30));
}

void TestAbout::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::addRow("OK button") << u"ok"_s << int(QDialog::Accepted);
    QTest::addRow("close box") << u"close"_s << int(QDialog::Rejected);
    QTest::addRow("Escape key") << u"escape"_s << int(QDialog::Rejected);
}

void TestAbout::closing()
{
    QFETCH(QString, how);
    QFETCH(int, result);

    kronalo::test::FakePlatform platform;
    TAbout about(platform);
    // The box is shown twice: closing hides it and keeps it for the next showing.
    for (int showing = 1; showing <= 2; ++showing) {
        // The step must be armed before exec(), which blocks until the box closes; the polling
        // timer then fires inside the box's own event loop.
        kronalo::test::whenModal<TAbout>([&](TAbout*) {
            if (how == u"ok"_s)
                QTest::mouseClick(about.findChild<QPushButton*>(u"Button1"_s), Qt::LeftButton);
            else if (how == u"close"_s)
                about.close();
            else
                QTest::keyClick(&about, Qt::Key_Escape);
        });
        QCOMPARE(about.exec(), result);
        QVERIFY(!about.isVisible());
    }
    QVERIFY(platform.helpRequests.empty());
}

void TestAbout::helpOpensContentsWhileBoxStaysModal()
{
    ViewerPlatform platform;
    QWidget main;
    auto* mainButton = new QPushButton(u"main"_s, &main);
    int mainClicks = 0;
    connect(mainButton, &QPushButton::clicked, &main, [&] { ++mainClicks; });
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    ModalRun run;
    QTimer heartbeat;
    // Stands for the main window's timer: its ticks show that timers go on running while the box
    // is modal.
    connect(&heartbeat, &QTimer::timeout, &main, [&] { ++run.ticks; });
    heartbeat.start(10);

    TAbout about(platform, &main);
    kronalo::test::whenModal<TAbout>([&](TAbout*) {
        userClick(about.findChild<QPushButton*>(u"Button2"_s));
        const auto& requests = platform.helpRequests;
        // A single request is expected, so a click that asked for help twice fails as well.
        run.helpAsked = requests.size() == 1 && requests[0].file == "Horolet.hlp"
                        && requests[0].command == HelpCommand::Contents && requests[0].data == 1;
        run.stayedOpen = about.isVisible();
        run.stayedModal = QApplication::activeModalWidget() == &about;

        // The viewer takes input while the box is open; the main window does not.
        if (QTest::qWaitForWindowExposed(&platform.viewer)) {
            auto* browser = platform.viewer.findChild<QTextBrowser*>(u"browser"_s);
            platform.viewer.findChild<QLineEdit*>(u"searchField"_s)->setText(u"チャイム"_s);
            userClick(platform.viewer.findChild<QPushButton*>(u"findNextButton"_s));
            // The selected text proves that both the typed word and the click on the search button
            // reached the viewer, and the fragment that it was still on the contents page.
            run.viewerUsable =
                browser->source().fragment() == u"contents"_s && browser->textCursor().selectedText() == u"チャイム"_s;
        }
        userClick(mainButton);
        // Read while the box is still open, since a click after it closed would say nothing about
        // the blocking.
        run.mainClicks = mainClicks;

        // Runs the event loop long enough for the 10 ms heartbeat to fire before the box is
        // closed.
        QTest::qWait(50);
        userClick(about.findChild<QPushButton*>(u"Button1"_s));
    });
    run.result = about.exec();

    QVERIFY(run.helpAsked);
    QVERIFY(run.stayedOpen);
    QVERIFY(run.stayedModal);
    QVERIFY(run.viewerUsable);
    QCOMPARE(run.mainClicks, 0);
    QVERIFY(run.ticks > 0);
    QCOMPARE(run.result, int(QDialog::Accepted));
    QVERIFY(platform.viewer.isVisible()); // help outlives the box that asked for it
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
