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

QTEST_MAIN(TestProgramWindows)
#include "tst_program_windows.moc"
