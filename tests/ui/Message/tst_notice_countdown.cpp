// SPDX-License-Identifier: GPL-3.0-or-later
// The countdown window and the time-over notice: their controls, the notice's
// free-running blink and its OK button.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "tests/support/WindowsFixture.h"

using namespace kronalo;
using namespace Qt::Literals::StringLiterals;

using Fixture = test::AllWindowsFixture;

// Checks the fixed look of the countdown and notice windows, and how they react to clicks, keys,
// activation and time. Each test body builds its own Fixture, so recorded platform calls and
// engine state don't carry over between tests or data rows. The tests drive the windows directly
// or through the main form, then read the results from the widgets, the engine state and the lists
// kept by the fixture's platform. Qt Test pairs a slot with the slot of the same name ending in
// _data and runs it once per row.
class TestNoticeCountdown : public QObject {
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void countdownAbortOnlyHides();
    void countdownActivationKeepsItOnTop();
    void blinkAlternatesFromWindowText();
    void blinkRunsOnlyWhileShownInThePhaseItHasHadSinceCreation();
    void activationLoopsTheAlarmSound();
    void closingTheNotice_data();
    void closingTheNotice();
};

void TestNoticeCountdown::controls_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");

    QTest::addRow("countdown digits") << u"F_CountDown"_s << u"Label1"_s << QRect(0, 0, 197, 97) << u"CD"_s
                                      << u"IPAGothic"_s << 96;
    // The caption holds a full-width space (U+3000) between its two characters; the text is
    // compared exactly, so an ordinary space would fail.
    QTest::addRow("countdown abort") << u"F_CountDown"_s << u"Button1"_s << QRect(48, 104, 97, 25) << u"中\u3000断"_s
                                     << u"IPAPGothic"_s << 12;
    QTest::addRow("notice text") << u"F_Mes"_s << u"Label1"_s << QRect(96, 24, 86, 21) << u"時間です"_s
                                 << u"IPAPGothic"_s << 21;
    QTest::addRow("notice ok") << u"F_Mes"_s << u"BTN_ok"_s << QRect(80, 64, 129, 25) << u"OK"_s << u"IPAPGothic"_s
                               << 12;
}

void TestNoticeCountdown::controls()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, pixels);

    Fixture f;
    // The cast gives both arms of the conditional the common type QWidget*. Any window name other
    // than F_Mes selects the countdown.
    QWidget* w = window == u"F_Mes"_s ? static_cast<QWidget*>(f.mes) : f.countDown;
    // The lookup goes by object name, so the names in the rows must match those set on the
    // widgets.
    auto* control = w->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    // A control that isn't a QLabel is taken to be a QPushButton, so a row for another kind of
    // widget needs its own branch here.
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), text);
    else
        QCOMPARE(qobject_cast<QPushButton*>(control)->text(), text);
    QCOMPARE(control->font().family(), family);
    // pixelSize() returns -1 for a font sized in points, so this also requires the size to be set
    // in pixels.
    QCOMPARE(control->font().pixelSize(), pixels);
}

void TestNoticeCountdown::countdownAbortOnlyHides()
{
    Fixture f;
    QCOMPARE(f.countDown->windowTitle(), u"CountDown"_s);
    QCOMPARE(f.countDown->size(), QSize(197, 132));
    QVERIFY(!(f.countDown->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(f.countDown->Label1->focusPolicy(), Qt::NoFocus);

    f.form->engine().state().CountdownSeconds = 5;
    f.form->btn_StartClick();
    QVERIFY(f.countDown->isVisible());
    QTest::mouseClick(f.countDown->Button1, Qt::LeftButton);
    QVERIFY(!f.countDown->isVisible());
    // Aborting leaves both the configured length and the remaining count at 5: hiding the window
    // neither clears nor reduces them.
    QCOMPARE(f.form->engine().state().CountdownSeconds, 5);
    QCOMPARE(f.form->engine().state().CountdownLeft, 5);
}

void TestNoticeCountdown::countdownActivationKeepsItOnTop()
{
    Fixture f;
    f.countDown->show();
    QApplication::setActiveWindow(f.countDown);
    // Asks for at least one request, not an exact number, so repeated requests for the countdown
    // are accepted.
    QVERIFY(std::count(f.platform.topmostRequests.begin(), f.platform.topmostRequests.end(), WindowId::CountDown) >= 1);
}

void TestNoticeCountdown::blinkAlternatesFromWindowText()
{
    Fixture f;
    // With the timer stopped, only the direct Timer1Timer() calls below can change the phase or
    // add a flash.
    f.mes->Timer1->stop();
    // The starting colour belongs to neither half of the blink; the first tick moves it to black,
    // the second to yellow.
    QCOMPARE(f.mes->labelFontColor(), clWindowText);

    struct Half {
        TColor font;
        TColor back;
        QColor label;
        bool flash;
    };
    // clBtnFace stands for a system colour, so its expected value is read from the application
    // palette, while red is compared as fixed RGB.
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    const Half halves[] = {
        {clBlack, clBtnFace, QColor(0, 0, 0), false},
        {clYellow, clRed, QColor(255, 255, 0), true},
        {clBlack, clBtnFace, QColor(0, 0, 0), false},
        {clYellow, clRed, QColor(255, 255, 0), true},
    };
    for (const Half& h : halves) {
        f.mes->Timer1Timer();
        QCOMPARE(f.mes->labelFontColor(), h.font);
        QCOMPARE(f.mes->backgroundColor(), h.back);
        QCOMPARE(f.mes->Label1->palette().color(QPalette::WindowText), h.label);
        QCOMPARE(f.mes->palette().color(QPalette::Window), h.back == clRed ? QColor(255, 0, 0) : buttonFace);
        QCOMPARE(f.platform.flashes.back(), std::make_pair(WindowId::Notice, h.flash));
    }
    // One flash request per tick: four halves leave exactly four entries, the black halves
    // recording false.
    QCOMPARE(f.platform.flashes.size(), std::size(halves));
}

void TestNoticeCountdown::blinkRunsOnlyWhileShownInThePhaseItHasHadSinceCreation()
{
    Fixture f;
    QVERIFY(!f.mes->isVisible());
    QVERIFY(!f.mes->Timer1->isActive());

    // Two halves and a quarter since creation: the yellow half, which ends in 250 ms.
    f.platform.advance(1250);
    // Showing works out the phase from elapsed time: 1250 ms is two full halves of 500 ms plus 250
    // ms, and an even count of two means yellow.
    f.mes->show();
    QCOMPARE(f.mes->labelFontColor(), clYellow);
    QCOMPARE(f.mes->backgroundColor(), clRed);
    QVERIFY(f.mes->Timer1->isActive());
    // The first interval is only the rest of the current half, 500 - 250 = 250 ms; after that tick
    // it must return to 500, or the blink would run at double speed.
    QCOMPARE(f.mes->Timer1->interval(), 250);
    f.platform.advance(250);
    // The platform clock is moved by hand, but Timer1 fires from the event loop, so the check has
    // to keep retrying until the tick arrives.
    QTRY_COMPARE(f.mes->labelFontColor(), clBlack);
    QCOMPARE(f.mes->Timer1->interval(), 500);

    f.mes->hide();
    QVERIFY(!f.mes->Timer1->isActive());
    QVERIFY(f.platform.flashes.size() <= 1u);
    f.platform.advance(1000);
    f.mes->show();
    // The clock now stands at 1250 + 250 + 1000 = 2500 ms, and an odd number of halves gives
    // black.
    QCOMPARE(f.mes->labelFontColor(), clBlack); // five halves
}

void TestNoticeCountdown::activationLoopsTheAlarmSound()
{
    Fixture f;
    f.form->engine().state().AlarmWave = "/sounds/alarm.wav";
    f.form->showNotice();
    QApplication::setActiveWindow(f.mes);
    // Must come before the back() calls, which are undefined on an empty container; a failed
    // QVERIFY leaves the test at once.
    QVERIFY(!f.platform.sounds.empty());
    QCOMPARE(f.platform.sounds.back().file, std::string("/sounds/alarm.wav"));
    QVERIFY(f.platform.sounds.back().loop);
    QCOMPARE(f.platform.topmostRequests.back(), WindowId::Notice);
}

void TestNoticeCountdown::closingTheNotice_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("turnedTo");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<int>("stops");
    // Only OK stops the alarm sound. The close box hides the notice and leaves the
    // sound looping; Esc, which would do the same, does nothing at all. The
    // notice shows without the keyboard: a key answers it only once the user
    // has turned to it, never one on its way to another program.
    QTest::addRow("OK") << u"ok"_s << false << true << 1;
    QTest::addRow("Enter presses OK once turned to") << u"enter"_s << true << true << 1;
    QTest::addRow("Enter before it had the focus") << u"enter"_s << false << false << 0;
    QTest::addRow("Esc does nothing") << u"esc"_s << true << false << 0;
    QTest::addRow("close box") << u"close"_s << false << true << 0;
}

void TestNoticeCountdown::closingTheNotice()
{
    QFETCH(QString, how);
    QFETCH(bool, turnedTo);
    QFETCH(bool, hidden);
    QFETCH(int, stops);

    Fixture f;
    QCOMPARE(f.mes->windowTitle(), u"Time Over!"_s);
    QCOMPARE(f.mes->size(), QSize(294, 95));
    // Being the default button is what lets Enter press OK without a click.
    QVERIFY(f.mes->BTN_ok->isDefault());
    f.form->showNotice();
    QVERIFY(f.mes->isVisible());
    // Activation has to happen before the key is sent, since the two Enter rows differ only in
    // this step.
    if (turnedTo)
        QApplication::setActiveWindow(f.mes);
    if (how == u"ok"_s)
        QTest::mouseClick(f.mes->BTN_ok, Qt::LeftButton);
    else if (how == u"enter"_s)
        QTest::keyClick(f.mes, Qt::Key_Return);
    else if (how == u"esc"_s)
        QTest::keyClick(f.mes, Qt::Key_Escape);
    else
        f.mes->close();
    // The count covers the whole test, so rows expecting 0 also require that showing the notice
    // stops no sound.
    QCOMPARE(f.platform.stopCount, stops);
    QCOMPARE(f.mes->isHidden(), hidden);
}

QTEST_MAIN(TestNoticeCountdown)
#include "tst_notice_countdown.moc"
