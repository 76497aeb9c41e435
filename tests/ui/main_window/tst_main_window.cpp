// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its controls in both layouts, the clicks that drive the engine,
// the title while minimised, and the error report that stops a failure.
#include <functional>
#include <stdexcept>

#include <QAccessible>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "core/Failure.h"
#include "core/chimes/ChimeList.h"
#include "core/chimes/TimeText.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/ModalDialog.h"
#include "tests/support/WindowsFixture.h"
#include "ui/CountDwn/TF_CountDown.h"
#include "ui/main_window/TForm1.h"
#include "ui/shared/Guard.h"

using namespace kronalo;
using namespace Qt::Literals::StringLiterals;

// Builds the main window on a fake platform whose clock the tests move by hand, clicks its
// controls or calls its handlers, and compares the widgets, the engine's state and what the
// platform recorded. Tests that wait on a message box arm the answer before the call that opens
// it, because that call does not return until the box closes. The last two tests also run the
// window's real heartbeat timer and stop it again, so that real time affects only the stretch
// under test.
Q_DECLARE_METATYPE(std::function<void()>)

namespace {

using Fixture = test::MainWindowFixture;

// What a message box showed before it was closed. The defaults stay in place when no box opened,
// so a test can also check that nothing was reported.
struct Report {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
};

// Reads and closes the next modal box, as a user pressing OK would.
void answerNextReport(Report& report)
{
    // Arm this before the failing call: the callback runs while the box is waiting. It writes
    // through a reference, so the report must live until then.
    test::whenModal<QMessageBox>([&report](QMessageBox* box) {
        report.shown = true;
        report.title = box->windowTitle();
        report.text = box->text();
        report.icon = box->icon();
        report.buttons = box->buttons().size();
        // Clicked last, since it closes the box and lets the blocked caller go on.
        box->button(QMessageBox::Ok)->click();
    });
}

QPoint outerBottomRight(const TForm1& form)
{
    // Adds the outer size to the outer position. A window at (300, 200) that measures 206 by 147
    // outside gives (506, 347).
    const WindowPos p = form.windowPos();
    return {p.left + form.windowWidth(), p.top + form.windowHeight()};
}

} // namespace

// No slot depends on another having run: each makes its own window, or its own platform for the
// guard report.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void tabOrder();
    void firstStartSitsInTheScreenCorner();
    void layoutSwitchKeepsTheBottomRightCorner();
    void startStopDrivesTheButtons();
    void countdownOpensAndStartsTiming();
    void backlightTurnsThePanelAquaForOneSecond();
    void titleWhileMinimisedIsTheApplicationTitle();
    void restoringStopsRunMinimisedTiming();
    void closeSavesAndStops_data();
    void closeSavesAndStops();
    void guardShowsTheStandardReport_data();
    void guardShowsTheStandardReport();
    void overwriteQuestionIsTheStandardQuestionBox();
    void tickReportsOneAtATime();
    void aModalWaitFollowsTheStateItWasOpenedOn();
};

void TestMainWindow::controls_data()
{
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QString>("name");
    // Relative to the parent widget. A width of -1 means that only the position is checked.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text"); // null: not checked (the engine rewrites it)
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("heard");

    const QString none;
    // One entry per control, turned into two test rows: one for the normal layout and one for the
    // compact layout.
    struct Row {
        const char* row;
        const char* name;
        QRect normal;
        QRect compact;
        bool shownNormal;
        bool shownCompact;
        QString text;
        QString hint;
        QString heard; // the name screen readers read, in Japanese for the ear
    };
    // The sizes must add up: panel 72 and strip 65 fill the client height of 137, and 24 and 33
    // fill the compact 57. Normal buttons overlap by a pixel: start is 65 wide and reset begins at
    // 64. In the compact layout the toggle moves from (160, 32) to (80, 0), beside reset, and the
    // other picture buttons are hidden.
    const Row rows[] = {
        {"client area", "ClientArea", {5, 5, 196, 137}, {5, 5, 112, 57}, true, true, none, none, none},
        {"display panel", "Panel1", {0, 0, 196, 72}, {0, 0, 112, 24}, true, true, none, none, none},
        {"elapsed label", "L_SWT", {8, 8, 185, 33}, {8, 8, 96, 16}, true, true, u"00:00'00\"00"_s, none, none},
        {"button strip", "Panel2", {0, 72, 196, 65}, {0, 24, 112, 33}, true, true, none, none, none},
        {"start",
         "btn_Start",
         {0, 0, 65, 65},
         {0, 0, 40, 33},
         true,
         true,
         u"Start"_s,
         u"Start/Stop"_s,
         u"スタート/ストップ"_s},
        {"reset", "btn_Reset", {64, 0, 65, 65}, {40, 0, 40, 33}, true, true, u"Reset"_s, u"リセット"_s, u"リセット"_s},
        {"backlight",
         "BitBtn1",
         {128, 0, 33, 33},
         {128, 0, 33, 33},
         true,
         false,
         u""_s,
         u"バックライトをつける"_s,
         u"バックライトをつける"_s},
        {"about",
         "BitBtn4",
         {160, 0, 33, 33},
         {160, 0, 33, 33},
         true,
         false,
         u""_s,
         u"ｳﾞｧｰｼﾞｮﾝ情報"_s,
         u"ヴァージョン情報"_s},
        {"settings", "BitBtn2", {128, 32, 33, 33}, {128, 32, 33, 33}, true, false, u""_s, u"各種設定"_s, u"各種設定"_s},
        {"layout toggle",
         "BitBtn3",
         {160, 32, 33, 33},
         {80, 0, 33, 33},
         true,
         true,
         u""_s,
         u"拡大表示/縮小表示"_s,
         u"拡大表示/縮小表示"_s},
    };
    for (const Row& r : rows) {
        // The row name is built printf-style, giving "normal start" and "compact start", so a
        // failure names the layout too.
        QTest::addRow("normal %s", r.row)
            << false << QString::fromLatin1(r.name) << r.normal << r.shownNormal << r.text << r.hint << r.heard;
        QTest::addRow("compact %s", r.row)
            << true << QString::fromLatin1(r.name) << r.compact << r.shownCompact << r.text << r.hint << r.heard;
    }
    // The small labels sit at their place in both layouts; hidden at start, and in the compact one.
    QTest::addRow("normal alarm label") << false << u"L_AlarmTime"_s << QRect(8, 40, -1, -1) << false
                                        << u"Alarm:00:00'00\"00"_s << u"アラーム設定時間"_s << u"アラーム 0秒00"_s;
    QTest::addRow("compact alarm label") << true << u"L_AlarmTime"_s << QRect(8, 40, -1, -1) << false
                                         << u"Alarm:00:00'00\"00"_s << u"アラーム設定時間"_s << u"アラーム 0秒00"_s;
    QTest::addRow("normal chime label") << false << u"L_Chime"_s << QRect(8, 56, -1, -1) << true << none << none
                                        << none;
    QTest::addRow("compact chime label") << true << u"L_Chime"_s << QRect(8, 56, -1, -1) << false << none << none
                                         << none;
}

void TestMainWindow::controls()
{
    QFETCH(bool, compact);
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    QFETCH(QString, hint);
    QFETCH(QString, heard);

    Fixture f;
    // The window starts in the normal layout, so one press of the toggle gives the compact one.
    if (compact)
        f.form->BitBtn3Click();
    auto* w = f.form->findChild<QWidget*>(name);
    QVERIFY(w);
    // The small labels get no fixed size in the table, so only their corner is compared.
    if (geometry.width() < 0)
        QCOMPARE(w->pos(), geometry.topLeft());
    else
        QCOMPARE(w->geometry(), geometry);
    // Asks whether the control would show if the form did, so the form itself need not be on
    // screen.
    QCOMPARE(w->isVisibleTo(f.form), shown);
    if (!text.isNull()) {
        // QLabel and QPushButton have no common text(), so each is cast to its own type. A row
        // with a text must name one of the two; the panels carry a null text and never get here.
        if (auto* label = qobject_cast<QLabel*>(w))
            QCOMPARE(label->text(), text);
        else
            QCOMPARE(qobject_cast<QPushButton*>(w)->text(), text);
    }
    // For the other controls a row without a hint demands an empty tooltip. The chime label is
    // left out, so its tooltip goes unchecked.
    if (!name.startsWith(u"L_Chime"))
        QCOMPARE(w->toolTip(), hint);
    // Screen readers hear a control by what it shows or does, in Japanese, a picture button by its hint.
    if (!heard.isEmpty())
        QCOMPARE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name), heard);
}

void TestMainWindow::tabOrder()
{
    Fixture f;
    QStringList order;
    QWidget* w = f.form->btn_Start;
    for (int i = 0; i < 6; ++i) {
        order << w->objectName();
        // The focus chain also holds panels and labels that take no focus. The loop steps first
        // and tests after, so it always leaves the current button and stops at the next one that
        // accepts focus.
        do
            w = w->nextInFocusChain();
        while (w->focusPolicy() == Qt::NoFocus);
    }
    // After start and reset, the order runs down each column of picture buttons: BitBtn1 and
    // BitBtn2 at x 128, then BitBtn4 and BitBtn3 at x 160.
    QCOMPARE(order,
             (QStringList{u"btn_Start"_s, u"btn_Reset"_s, u"BitBtn1"_s, u"BitBtn2"_s, u"BitBtn4"_s, u"BitBtn3"_s}));
}

void TestMainWindow::firstStartSitsInTheScreenCorner()
{
    Fixture f;
    QCOMPARE(outerBottomRight(*f.form), QPoint(1024, 768));
    // The client area plus a margin of 5 on each side: 206 by 147.
    QCOMPARE(f.form->size(), QSize(196 + 10, 137 + 10));
    QCOMPARE(f.form->state().PanelColor, clGreen);
    QCOMPARE(f.form->L_SWT->font().family(), u"IPAMincho"_s);
    QCOMPARE(f.form->L_SWT->font().pixelSize(), 29);
    QVERIFY(f.form->L_SWT->font().bold() && f.form->L_SWT->font().italic());
    QCOMPARE(f.form->windowTitle(), u"Kronalo"_s);
}

void TestMainWindow::layoutSwitchKeepsTheBottomRightCorner()
{
    Fixture f;
    // Moved away from the screen corner first, so the test shows that the window's own corner is
    // kept, not that it is put back at the screen's.
    f.form->moveWindow({300, 200});
    const QPoint corner = outerBottomRight(*f.form);
    f.form->BitBtn3Click();
    QCOMPARE(outerBottomRight(*f.form), corner);
    // The compact window is 84 narrower and 80 lower in height than the normal one, so its top
    // left has to move right and down by as much to hold the corner.
    QCOMPARE(f.form->size(), QSize(112 + 10, 57 + 10));
    QCOMPARE(f.form->L_SWT->font().pixelSize(), 11);
    f.form->BitBtn3Click();
    QCOMPARE(outerBottomRight(*f.form), corner);
    // A round trip ends exactly where it began, with no drift from switching back and forth.
    QCOMPARE(f.form->windowPos().left, 300);
    QCOMPARE(f.form->windowPos().top, 200);
    // The normal layout shows both labels, whatever they showed before.
    QVERIFY(f.form->L_AlarmTime->isVisibleTo(f.form));
    QVERIFY(f.form->L_Chime->isVisibleTo(f.form));
}

void TestMainWindow::startStopDrivesTheButtons()
{
    Fixture f;
    QTest::mouseClick(f.form->btn_Start, Qt::LeftButton);
    // The caption names what the next click does, so it reads Stop while timing runs.
    QCOMPARE(f.form->btn_Start->text(), u"Stop"_s);
    // Reset is available only while timing is stopped.
    QVERIFY(!f.form->btn_Reset->isEnabled());
    f.tick(1230);
    // 1230 ms is one second and 23 hundredths; the title below carries the same digits after its
    // prefix.
    QCOMPARE(f.form->L_SWT->text(), u"00:00'01\"23"_s);
    QCOMPARE(f.platform.appTitle, std::string("KRN:00:00'01\"23"));

    QTest::mouseClick(f.form->btn_Start, Qt::LeftButton);
    QCOMPARE(f.form->btn_Start->text(), u"Start"_s);
    QVERIFY(f.form->btn_Reset->isEnabled());
    QTest::mouseClick(f.form->btn_Reset, Qt::LeftButton);
    QCOMPARE(f.form->L_SWT->text(), u"00:00'00\"00"_s);
}

void TestMainWindow::countdownOpensAndStartsTiming()
{
    Fixture f;
    TF_CountDown countDown(f.platform);
    // Only the countdown window is attached; the other four stay null, which this path has to
    // tolerate.
    f.form->attachWindows(nullptr, nullptr, nullptr, &countDown, nullptr);
    f.form->engine().state().CountdownSeconds = 2;

    f.form->btn_StartClick();
    QVERIFY(countDown.isVisible());
    f.tick(100);
    // A tenth of a second in, the full number is still showing.
    QCOMPARE(countDown.Label1->text(), u"2"_s);
    f.tick(2000);
    // One more tick is allowed after the two seconds have passed before the window must be gone
    // and timing under way.
    f.tick(100);
    QVERIFY(!countDown.isVisible());
    QCOMPARE(f.form->btn_Start->text(), u"Stop"_s);
}

void TestMainWindow::backlightTurnsThePanelAquaForOneSecond()
{
    Fixture f;
    QTest::mouseClick(f.form->BitBtn1, Qt::LeftButton);
    QCOMPARE(f.form->state().PanelColor, clAqua);
    QCOMPARE(f.form->Panel1->palette().color(QPalette::Window), QColor(0, 255, 255));
    // The opaque digits share the panel's colour.
    QCOMPARE(f.form->L_SWT->palette().color(QPalette::Window), QColor(0, 255, 255));
    // 1100 ms takes the clock past the one second, and the tick that follows restores both the
    // state and the palette.
    f.tick(1100);
    QCOMPARE(f.form->state().PanelColor, clGreen);
    QCOMPARE(f.form->Panel1->palette().color(QPalette::Window), QColor(0, 128, 0));
}

void TestMainWindow::titleWhileMinimisedIsTheApplicationTitle()
{
    Fixture f;
    // Caption and application title are kept apart. The window title shows the caption normally
    // and the application title while minimised; the icon text holds the application title already
    // before that.
    f.form->setCaption("Kronalo[9:00:00]");
    f.form->setApplicationTitle("KRN:00:00'05\"00");
    QCOMPARE(f.form->windowTitle(), u"Kronalo[9:00:00]"_s);
    QCOMPARE(f.form->windowIconText(), u"KRN:00:00'05\"00"_s);
    f.form->setWindowState(Qt::WindowMinimized);
    QCOMPARE(f.form->windowTitle(), u"KRN:00:00'05\"00"_s);
    // A new application title reaches the window title at once while minimised, which keeps the
    // running time visible in the task bar.
    f.form->setApplicationTitle("KRN:00:00'05\"10");
    QCOMPARE(f.form->windowTitle(), u"KRN:00:00'05\"10"_s);
    // Restoring brings back the caption set earlier, so it must survive the time spent minimised.
    f.form->setWindowState(Qt::WindowNoState);
    QCOMPARE(f.form->windowTitle(), u"Kronalo[9:00:00]"_s);
}

void TestMainWindow::restoringStopsRunMinimisedTiming()
{
    Fixture f;
    f.form->engine().state().RunMinimized = true;
    f.form->btn_StartClick();
    // The request goes to the fake platform, which counts it; the test then sets the window state
    // itself.
    QCOMPARE(f.platform.minimizeCount, 1);
    f.form->setWindowState(Qt::WindowMinimized);
    // Minimising alone must not stop timing; only the return to the normal state does.
    QVERIFY(f.form->engine().state().Running);
    f.form->setWindowState(Qt::WindowNoState);
    QVERIFY(!f.form->engine().state().Running);
    QCOMPARE(f.form->btn_Start->text(), u"Start"_s);
}

void TestMainWindow::closeSavesAndStops_data()
{
    QTest::addColumn<bool>("dataFileReplaceable");
    QTest::addRow("chime list written back") << true;
    // An existing file in a folder where nobody, root included, can create the
    // temporary file that replaces it.
    QTest::addRow("chime list cannot be replaced") << false;
}

void TestMainWindow::closeSavesAndStops()
{
    QFETCH(bool, dataFileReplaceable);

    Fixture f;
    f.platform.appTitle = "Kronalo";
    const QString dataFile = f.dir.filePath(u"kronalo.dat"_s);
    // The file is created empty and closed at the end of this block, before the window writes to
    // it.
    if (dataFileReplaceable) {
        QFile file(dataFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    f.form->engine().state().DataFile = dataFileReplaceable ? dataFile.toStdString() : "/proc/version";
    f.form->engine().state().ChimeList = {"08:00:00=changed"}; // only a changed list is written back
    f.form->btn_StartClick();

    Report report;
    // Armed only for the row that fails, since the other row opens no box to answer.
    if (!dataFileReplaceable)
        answerNextReport(report);
    // Returns false when the window refuses to close, which is how the failed save shows here.
    const bool closed = f.form->close();

    QCOMPARE(closed, dataFileReplaceable);
    QCOMPARE(report.shown, !dataFileReplaceable);
    // Timing stops only when the window may close; the settings are written either way.
    QCOMPARE(f.form->engine().state().Running, !dataFileReplaceable);
    QVERIFY(QFile::exists(f.dir.filePath(u"kronalo.ini"_s)));
}

void TestMainWindow::guardShowsTheStandardReport_data()
{
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("text");

    // "１２:00" and "/home/u/テスト.dat" as a Japanese system of old wrote them.
    const std::string sjisTime = "\x82\x50\x82\x51:00";
    // A hex escape takes in every hex digit that follows, so the last one must be followed by
    // something else, here a full stop. A letter from a to f in that place would become part of
    // the byte.
    const std::string sjisPath = "/home/u/\x83\x65\x83\x58\x83\x67.dat";

    // The report adds the closing full stop itself, so messages are written without one.
    QTest::addRow("failure gets a full stop")
        << std::function<void()>([] { throw Failure("ファイルを開けません: a.dat"); })
        << u"ファイルを開けません: a.dat."_s;
    QTest::addRow("library exception") << std::function<void()>([] { throw std::runtime_error("bad thing"); })
                                       << u"bad thing."_s;
    QTest::addRow("text ending in a full stop keeps it")
        << std::function<void()>([] { throw Failure("Already said."); }) << u"Already said."_s;
    // An int is neither a Failure nor a standard exception, so there is no text to quote and a
    // fixed one appears.
    QTest::addRow("anything else") << std::function<void()>([] { throw 42; }) << u"Unknown failure."_s;
    // A quoted text reads as the chime list shows it, whatever its encoding.
    QTest::addRow("Shift-JIS time text") << std::function<void()>([sjisTime] {
        ParseTimeText(sjisTime, RegionalSettings{});
    }) << u"'１２:00' は時刻ではありません."_s;
    // Decoding must also leave text that is already UTF-8 as it is.
    QTest::addRow("UTF-8 time text") << std::function<void()>([] { ParseTimeText("８時", RegionalSettings{}); })
                                     << u"'８時' は時刻ではありません."_s;
    QTest::addRow("Shift-JIS path") << std::function<void()>([sjisPath] {
        throw Failure(kCannotOpenMessage, sjisPath);
    }) << u"ファイル /home/u/テスト.dat は開けません."_s;
    // The full stop is judged after the argument is filled in: "Bad name %s" with "a." already
    // ends in one, so no second is added.
    QTest::addRow("quote ending the text in a full stop")
        << std::function<void()>([] { throw Failure("Bad name %s", "a."); }) << u"Bad name a."_s;
}

void TestMainWindow::guardShowsTheStandardReport()
{
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, text);

    test::FakePlatform platform;
    // The box takes its title from the application title at the moment of failure, running time
    // included.
    platform.appTitle = "KRN:00:01'00\"00";
    Report report;
    // Armed before the guarded call, which waits until the box is closed. The null passed there
    // shows that a report needs no window behind it.
    answerNextReport(report);
    // The failure ends in the report: nothing escapes towards Qt's event loop.
    QVERIFY_THROWS_NO_EXCEPTION(guarded(platform, nullptr, fail));
    QVERIFY(report.shown);
    QCOMPARE(report.title, u"KRN:00:01'00\"00"_s);
    QCOMPARE(report.text, text);
    QCOMPARE(report.icon, QMessageBox::Critical);
    QCOMPARE(report.buttons, 1);
}

void TestMainWindow::overwriteQuestionIsTheStandardQuestionBox()
{
    Fixture f;
    f.platform.appTitle = "Kronalo";
    // Collects what the question box showed, so it can be compared after the box has closed.
    struct Seen {
        QString title, text, yes, no;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
    } seen;
    // Arms one answer for the next question; it is called again before the second one with the
    // other button.
    auto answer = [&seen](QMessageBox::StandardButton button) {
        test::whenModal<QMessageBox>([&seen, button](QMessageBox* box) {
            // The values are assigned in the order the fields are declared, so a change to one
            // order has to be made in the other.
            seen = {box->windowTitle(),
                    box->text(),
                    box->button(QMessageBox::Yes)->text(),
                    box->button(QMessageBox::No)->text(),
                    box->icon(),
                    static_cast<int>(box->buttons().size())};
            box->button(button)->click();
        });
    };
    // A path in Shift-JIS is shown decoded, beside the program's own UTF-8 text.
    const std::string sjisPath = "/home/u/\x83\x65\x83\x58\x83\x67.dat";

    answer(QMessageBox::No);
    // No must come back as false; the second question checks that Yes comes back as true.
    QVERIFY(!f.form->askYesNo(kOverwriteQuestion, sjisPath));
    QCOMPARE(seen.title, u"Kronalo"_s);
    QCOMPARE(seen.text, u"ファイル /home/u/テスト.dat は既に存在します。上書きしますか？"_s);
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.buttons, 2);
    // The ampersand marks the key that answers the question, Y here and N for the other button.
    QCOMPARE(seen.yes, u"はい(&Y)"_s);
    QCOMPARE(seen.no, u"いいえ(&N)"_s);

    answer(QMessageBox::Yes);
    QVERIFY(f.form->askYesNo(kOverwriteQuestion, "/a.dat"));
}

void TestMainWindow::tickReportsOneAtATime()
{
    // Every tick fires the next chime and fails on the time of the entry after it.
    Fixture f;
    f.form->show();
    MainState& state = f.form->engine().state();
    state.ChimeList.clear();
    // Each entry's text before the equals sign should be a time but cannot be read as one. Two
    // hundred entries leave plenty for the timer to work through before the list runs out.
    for (int i = 0; i < 200; ++i)
        state.ChimeList.push_back("bad" + std::to_string(i) + "=x");
    state.ChimeEnabled = true;
    state.NextChimeIndex = 0;
    // Makes entry 0 due at once. The first tick fires it, moves to entry 1 and fails on reading
    // "bad1", which is why that name is in the first report.
    state.NextChimeTime = 0;
    // Counts only visible boxes, so one that was closed but still exists is not taken for an open
    // report.
    const auto reports = [] {
        QList<QMessageBox*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                open << box;
        return open;
    };

    // The report does not wait inside the tick: the tick returns with it open.
    f.tick(100);
    QCOMPARE(reports().size(), 1);
    QCOMPARE(reports().front()->text(), u"'bad1' は時刻ではありません."_s);
    // Modal although the tick has returned: the box blocks the user's input to the window, not the
    // code that opened it.
    QVERIFY(reports().front()->isModal());

    // The heartbeat's own timer goes on underneath: every tick runs to its
    // failure, the caption clock with it, and no second report opens.
    const QString caption = f.form->windowTitle();
    // Moves the fake clock on by a second so that the caption has a new time to show; real time
    // passing does not move it.
    f.platform.advance(1000);
    f.form->startHeartbeat();
    // The index stood at 1 after the first failure, so reaching 6 means at least five more failed
    // ticks while the count of boxes stayed at one.
    QTRY_VERIFY(state.NextChimeIndex >= 6);
    QCOMPARE(reports().size(), 1);
    QVERIFY(f.form->windowTitle() != caption);
    // From here on only the ticks made by hand may advance the index; a timer still running would
    // upset the exact comparisons below.
    f.form->Timer1->stop();

    // Minimised with the main window, it is what the next failure brings back.
    reports().front()->showMinimized();
    f.tick(100);
    QCOMPARE(reports().size(), 1);
    // The failed tick raised the existing box instead of opening a second one.
    QVERIFY(!reports().front()->isMinimized());

    // Once it is closed, the next failure is reported.
    const int index = state.NextChimeIndex;
    reports().front()->button(QMessageBox::Ok)->click();
    QCOMPARE(reports().size(), 0);
    // The count of open reports has to fall when the box closes, or later failures would go
    // unreported.
    QCOMPARE(openErrorReports(), 0);
    f.tick(100);
    // A failed tick still moves on by one entry. With index 7 the next tick leaves it at 8 and
    // reports "bad8".
    QCOMPARE(state.NextChimeIndex, index + 1);
    QCOMPARE(reports().size(), 1);
    QCOMPARE(reports().front()->text(), u"'bad%1' は時刻ではありません."_s.arg(index + 1));
    // Closed so that no modal box outlives the test.
    reports().front()->button(QMessageBox::Ok)->click();
}

void TestMainWindow::aModalWaitFollowsTheStateItWasOpenedOn()
{
    // A handler that changed the state and then waits in a report (the settings'
    // OK refused) has not yet set the heartbeat: the ticks inside must follow.
    Fixture f;
    f.form->show();
    // The wait comes first because an activation arriving later would set the heartbeat again and
    // hide what is being measured.
    QVERIFY(QTest::qWaitForWindowActive(f.form)); // its activation sets the heartbeat too
    f.form->startHeartbeat();
    f.tick(100);
    // A long sleep is the starting point the test needs: with a timer already close to firing, the
    // last check would pass without the heartbeat adapting.
    QVERIFY(f.form->Timer1->remainingTime() > 800); // asleep until the caption's next second
    MainState& state = f.form->engine().state();
    state.ChimeList = {"08:00:00=a"};
    // The state is changed directly, with no call to startHeartbeat, which leaves the timer asleep
    // for the old state when the box opens.
    state.ChimeEnabled = true;
    state.NextChimeIndex = 0;
    state.NextChimeTime = 0; // due at once
    // Stays -1 if the callback never runs, and remainingTime also gives -1 for a stopped timer;
    // the check on the lower bound fails in both cases.
    int sleeping = -1;
    test::whenModal<QMessageBox>([&](QMessageBox* box) {
        // Read while the box is waiting in its own event loop, which is when the shorter interval
        // has to be in force.
        sleeping = f.form->Timer1->remainingTime();
        box->button(QMessageBox::Ok)->click();
    });
    // An ordinary message box opened by the test itself, so the heartbeat must follow any such
    // wait and not only the program's own reports.
    QMessageBox box(QMessageBox::Critical, u"Kronalo"_s, u"report"_s, QMessageBox::Ok, f.form);
    box.exec();
    // The chime is already due, so the next tick must be at most 100 ms away, not at the caption's
    // next second.
    QVERIFY2(sleeping >= 0 && sleeping <= 100, qPrintable(QString::number(sleeping)));
    f.form->Timer1->stop();
}

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
