// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard and screen readers: every button answers Space when it has the focus,
// the default buttons answer Enter, the running display stays quiet for screen
// readers and each change of state is announced once.
#include <functional>
#include <memory>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "FakePlatform.h"
#include "ui/AboutDlg/AboutDlg.h"
#include "ui/AddMes/AddMes.h"
#include "ui/AlSetDlg/AlSetDlg.h"
#include "ui/CountDwn/TF_CountDown.h"
#include "ui/Message/TF_Mes.h"
#include "ui/main_window/TForm1.h"

using namespace kronalo;
using namespace Qt::Literals::StringLiterals;

namespace {

// The buttons a window places itself, not those inside its file and colour dialogs
// or the arrows of its number fields.
QList<QPushButton*> placedButtons(QWidget* w)
{
    QList<QPushButton*> placed;
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->window() == w && !b->objectName().isEmpty() && b->focusPolicy() != Qt::NoFocus)
            placed << b;
    }
    return placed;
}

// Every window of the program, the main window first, with its engine and a clock the test owns.
struct Fixture {
    QTemporaryDir dir;
    test::FakePlatform platform;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<TAlarmSetDlg> alarmSetDlg;
    std::unique_ptr<TF_Mes> mes;
    std::unique_ptr<TF_CountDown> countDown;
    std::unique_ptr<TF_AddMes> addMes;
    std::unique_ptr<TAbout> about;

    Fixture()
    {
        platform.exePath = dir.filePath(u"kronalo"_s).toStdString();
        form = std::make_unique<TForm1>(platform);
        alarmSetDlg = std::make_unique<TAlarmSetDlg>(form->state(), platform);
        about = std::make_unique<TAbout>(platform);
        mes = std::make_unique<TF_Mes>(form->engine(), platform);
        countDown = std::make_unique<TF_CountDown>(platform);
        addMes = std::make_unique<TF_AddMes>(form->engine().regional(), platform);
        form->attachWindows(alarmSetDlg.get(), about.get(), mes.get(), countDown.get(), addMes.get());
    }
    void tick(std::uint32_t ms = 100)
    {
        platform.advance(ms);
        form->Timer1Timer();
    }
    QWidget* window(const QString& name) const
    {
        for (QWidget* w : std::initializer_list<QWidget*> {form.get(), alarmSetDlg.get(), mes.get(), countDown.get(),
                                                           addMes.get(), about.get()}) {
            if (w->objectName() == name)
                return w;
        }
        return nullptr;
    }
    // What a screen reader hears from the main window: its accessible name, which
    // changes (and so raises one name-change event) only when the state changes.
    QString announced() const { return form->accessibleName(); }
};

// Shows a window and gives it the keyboard.
bool activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void runningDisplayStaysQuiet();
    void stateChangesAreAnnouncedOnce_data();
    void stateChangesAreAnnouncedOnce();
    void everyButtonAnswersSpace_data();
    void everyButtonAnswersSpace();
    void defaultButtonsAnswerEnter_data();
    void defaultButtonsAnswerEnter();
};

void TestAccessibility::runningDisplayStaysQuiet()
{
    Fixture f;
    f.form->show();
    f.form->btn_StartClick();
    const QString before = f.announced();

    for (int i = 0; i < 10; ++i)
        f.tick();

    QCOMPARE(f.form->L_SWT->text(), u"00:00'01\"00"_s);
    // A label with a name of its own raises no name-change event when its text changes.
    QCOMPARE(f.form->L_SWT->accessibleName(), u"経過時間"_s);
    QCOMPARE(f.announced(), before);
    // A screen reader that asks still gets the digits, under a name that never changes.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.form->L_SWT);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), u"経過時間"_s);
    QCOMPARE(iface->text(QAccessible::Value), u"00:00'01\"00"_s);
}

void TestAccessibility::stateChangesAreAnnouncedOnce_data()
{
    QTest::addColumn<std::function<void(Fixture&)>>("before");
    QTest::addColumn<std::function<void(Fixture&)>>("action");
    QTest::addColumn<QString>("heard");

    const auto nothing = [](Fixture&) {};
    const auto running = [](Fixture& f) { f.form->btn_StartClick(); };
    const auto armed = [](Fixture& f, bool forceStop) {
        f.alarmSetDlg->findChild<QCheckBox*>(u"CheckBox2"_s)->setChecked(forceStop);
        f.form->engine().state().AlarmArmed = true;
        f.form->engine().state().AlarmMs = 450;
        f.form->btn_StartClick();
        f.tick();
    };
    const auto tenTicks = [](Fixture& f) {
        for (int i = 0; i < 10; ++i)
            f.tick();
    };

    QTest::addRow("start") << std::function<void(Fixture&)>(nothing)
                           << std::function<void(Fixture&)>([](Fixture& f) { f.form->btn_StartClick(); })
                           << u"Kronalo 計測開始"_s;
    QTest::addRow("stop") << std::function<void(Fixture&)>(running)
                          << std::function<void(Fixture&)>([](Fixture& f) { f.form->btn_StartClick(); })
                          << u"Kronalo 計測停止"_s;
    QTest::addRow("restored from run-minimised") << std::function<void(Fixture&)>([](Fixture& f) {
        f.form->engine().state().RunMinimized = true;
        f.form->btn_StartClick();
        f.form->setWindowState(Qt::WindowMinimized);
    }) << std::function<void(Fixture&)>([](Fixture& f) { f.form->setWindowState(Qt::WindowNoState); })
                                                 << u"Kronalo 計測停止"_s;
    QTest::addRow("alarm, timing goes on")
        << std::function<void(Fixture&)>([armed](Fixture& f) { armed(f, false); })
        << std::function<void(Fixture&)>(tenTicks) << u"Kronalo 時間超過"_s;
    // The force-stop also stops timing; the time over is what is said.
    QTest::addRow("alarm with force stop")
        << std::function<void(Fixture&)>([armed](Fixture& f) { armed(f, true); })
        << std::function<void(Fixture&)>(tenTicks) << u"Kronalo 時間超過"_s;
    QTest::addRow("countdown shown") << std::function<void(Fixture&)>([](Fixture& f) {
        f.form->engine().state().CountdownSeconds = 3;
    }) << std::function<void(Fixture&)>([](Fixture& f) { f.form->btn_StartClick(); })
                                     << u"Kronalo カウントダウン"_s;
    QTest::addRow("countdown ends: timing starts") << std::function<void(Fixture&)>([](Fixture& f) {
        f.form->engine().state().CountdownSeconds = 1;
        f.form->btn_StartClick();
    }) << std::function<void(Fixture&)>([](Fixture& f) {
        f.tick(1000);
        f.tick();
    }) << u"Kronalo 計測開始"_s;
}

void TestAccessibility::stateChangesAreAnnouncedOnce()
{
    QFETCH(std::function<void(Fixture&)>, before);
    QFETCH(std::function<void(Fixture&)>, action);
    QFETCH(QString, heard);

    Fixture f;
    f.form->show();
    before(f);
    const QString previous = f.announced();

    action(f);

    QVERIFY(f.announced() != previous);
    QCOMPARE(f.announced(), heard);
}

void TestAccessibility::everyButtonAnswersSpace_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("buttons"); // how many the window places
    QTest::addRow("main window") << u"Form1"_s << 6;
    QTest::addRow("settings dialog") << u"AlarmSetDlg"_s << 11;
    QTest::addRow("time-over notice") << u"F_Mes"_s << 1;
    QTest::addRow("countdown window") << u"F_CountDown"_s << 1;
    QTest::addRow("chime entry editor") << u"F_AddMes"_s << 2;
    QTest::addRow("About box") << u"About"_s << 2;
}

void TestAccessibility::everyButtonAnswersSpace()
{
    QFETCH(QString, window);
    QFETCH(int, buttons);

    Fixture f;
    QWidget* w = f.window(window);
    QVERIFY2(w, qPrintable(window));
    const QList<QPushButton*> found = placedButtons(w);
    QCOMPARE(found.size(), buttons);
    QVERIFY(activate(w));

    // The settings dialog places buttons on both its pages: each page is shown in turn.
    auto* pages = w->findChild<QTabWidget*>();
    QSet<QPushButton*> tried;
    for (int page = 0; page < (pages ? pages->count() : 1); ++page) {
        if (pages)
            pages->setCurrentIndex(page);
        for (QPushButton* button : found) {
            if (tried.contains(button) || !button->isVisibleTo(w))
                continue;
            tried.insert(button);
            const QString name = button->objectName();
            // Only the key is under test: what the buttons do is tested elsewhere,
            // and some of them open modal dialogs.
            QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
            button->setEnabled(true);
            QVERIFY2(button->focusPolicy() & Qt::TabFocus, qPrintable(name));
            button->setFocus(Qt::TabFocusReason);
            QVERIFY2(button->hasFocus(), qPrintable(name));
            QSignalSpy clicked(button, &QAbstractButton::clicked);
            QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Space);
            QVERIFY2(clicked.size() == 1, qPrintable(name));
        }
    }
    QCOMPARE(tried.size(), buttons);
}

void TestAccessibility::defaultButtonsAnswerEnter_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("focus"); // the control that has the focus when Enter is pressed
    QTest::addColumn<QString>("pressed"); // empty: no button is the default
    QTest::addRow("settings dialog: OK") << u"AlarmSetDlg"_s << u"CheckBox1"_s << u"OKBtn"_s;
    QTest::addRow("time-over notice: OK") << u"F_Mes"_s << u"BTN_ok"_s << u"BTN_ok"_s;
    QTest::addRow("chime entry editor: O　K") << u"F_AddMes"_s << u"Edit1"_s << u"Button1"_s;
    QTest::addRow("main window: none") << u"Form1"_s << QString() << QString();
}

void TestAccessibility::defaultButtonsAnswerEnter()
{
    QFETCH(QString, window);
    QFETCH(QString, focus);
    QFETCH(QString, pressed);

    Fixture f;
    QWidget* w = f.window(window);
    QVERIFY(w);
    QStringList defaults;
    for (QPushButton* b : placedButtons(w)) {
        if (b->isDefault())
            defaults << b->objectName();
    }
    QCOMPARE(defaults, pressed.isEmpty() ? QStringList() : QStringList {pressed});
    if (pressed.isEmpty())
        return;

    auto* button = w->findChild<QPushButton*>(pressed);
    QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QVERIFY(activate(w));
    auto* control = w->findChild<QWidget*>(focus);
    QVERIFY(control);
    control->setFocus(Qt::TabFocusReason);
    QVERIFY(control->hasFocus());
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
    QCOMPARE(clicked.size(), 1);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
