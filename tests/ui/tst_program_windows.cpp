// SPDX-License-Identifier: GPL-3.0-or-later
// The six windows as ProgramWindows makes them: the platform learns of each
// window it acts on as soon as it exists, the dialogs block the main window
// only, and the settings dialog opened from the main window reaches its editor
// and shows the main window's font colour.
#include <initializer_list>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "tests/support/ModalDialog.h"
#include "tests/support/WindowsFixture.h"
#include "ui/widgets/ColorSwatch.h"

using namespace kronalo;
using namespace Qt::Literals::StringLiterals;

class TestProgramWindows : public QObject {
    Q_OBJECT

private slots:
    void windowsAreRegisteredAsTheyAreMade();
    void settingsDialogFromTheMainWindow();
    void helpKeyOpensTheTopicOfTheWindow_data();
    void helpKeyOpensTheTopicOfTheWindow();
};

void TestProgramWindows::windowsAreRegisteredAsTheyAreMade()
{
    test::ProgramFolderFixture f;
    std::vector<std::pair<WindowId, QWidget*>> registered;
    int windowsMadeAtMain = -1;
    ProgramWindows windows(f.platform, [&](WindowId id, QWidget* window) {
        registered.emplace_back(id, window);
        if (id == WindowId::Main)
            windowsMadeAtMain = static_cast<int>(QApplication::topLevelWidgets().size());
    });

    const std::vector<std::pair<WindowId, QWidget*>> expected{{WindowId::Main, &windows.form()},
                                                              {WindowId::Notice, &windows.mes()},
                                                              {WindowId::CountDown, &windows.countDown()}};
    QVERIFY(registered == expected);
    // The main window is known before the other windows are made.
    QCOMPARE(windowsMadeAtMain, 1);

    for (QDialog* dialog : std::initializer_list<QDialog*>{&windows.alarmSetDlg(), &windows.about()}) {
        QCOMPARE(dialog->parentWidget(), &windows.form());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
    }
    QCOMPARE(windows.addMes().parentWidget(), &windows.alarmSetDlg());
}

void TestProgramWindows::settingsDialogFromTheMainWindow()
{
    test::AllWindowsFixture f;
    f.form->engine().state().FontColor = 0x010203; // the text colour the dialog shows as its own
    bool editorOpened = false;
    test::whenModal<TAlarmSetDlg>([&](TAlarmSetDlg* d) {
        QCOMPARE(d->findChild<ColorSwatch*>(u"Panel2"_s)->color(), TColor{0x010203});
        test::whenModal<TF_AddMes>([&](TF_AddMes* e) {
            editorOpened = true;
            QTest::mouseClick(e->findChild<QPushButton*>(u"Button2"_s), Qt::LeftButton);
        });
        QTest::mouseClick(d->findChild<QPushButton*>(u"btn_Add"_s), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton*>(u"CancelBtn"_s), Qt::LeftButton);
    });
    f.form->BitBtn2Click();
    QVERIFY(editorOpened);
}

void TestProgramWindows::helpKeyOpensTheTopicOfTheWindow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("topic");
    QTest::addRow("main window") << u"Form1"_s << -1 << 2;
    QTest::addRow("settings, basic page") << u"AlarmSetDlg"_s << 0 << 18;
    QTest::addRow("settings, chime page") << u"AlarmSetDlg"_s << 1 << 19;
    QTest::addRow("about box") << u"About"_s << -1 << 16;
    QTest::addRow("time-over notice") << u"F_Mes"_s << -1 << 5;
    QTest::addRow("countdown") << u"F_CountDown"_s << -1 << 4;
    QTest::addRow("chime editor") << u"F_AddMes"_s << -1 << 12;
}

void TestProgramWindows::helpKeyOpensTheTopicOfTheWindow()
{
    QFETCH(QString, window);
    QFETCH(int, page);
    QFETCH(int, topic);
    test::AllWindowsFixture f;
    QWidget* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == window)
            shown = w;
    }
    QVERIFY(shown);
    if (page >= 0)
        shown->findChild<QTabWidget*>(u"PageControl1"_s)->setCurrentIndex(page);
    shown->show();
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown));

    // Pressed in a control of the window, as a user would.
    QWidget* target = shown->focusWidget() ? shown->focusWidget() : shown;
    QTest::keyClick(target, Qt::Key_F1);
    QCOMPARE(f.platform.helpRequests.size(), size_t{1});
    QCOMPARE(f.platform.helpRequests.back().file, std::string("Horolet.hlp"));
    QCOMPARE(f.platform.helpRequests.back().command, HelpCommand::Context);
    QCOMPARE(f.platform.helpRequests.back().data, topic);
    QVERIFY(shown->isVisible()); // help never closes the window that asked
}

QTEST_MAIN(TestProgramWindows)
#include "tst_program_windows.moc"
