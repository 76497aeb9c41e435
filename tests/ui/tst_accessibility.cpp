// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard and screen readers: every button answers Space when it has the focus,
// the default buttons answer Enter, the controls tell screen readers what they
// show (the displays as text, the number fields as spin buttons, the colour
// swatches as buttons naming their colour), the running display stays quiet and
// each change of state is announced once.
#include <functional>
#include <limits>
#include <memory>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtGui/private/qguiapplication_p.h>
#include <QtTest>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include "tests/support/WindowsFixture.h"
#include "ui/shared/Accessibility.h"
#include "ui/widgets/ColorSwatch.h"
#include "ui/widgets/SpinEdit.h"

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
struct Fixture : test::AllWindowsFixture {
    QWidget* window(const QString& name) const
    {
        for (QWidget* w : std::initializer_list<QWidget*>{form, alarmSetDlg, mes, countDown, addMes, about}) {
            if (w->objectName() == name)
                return w;
        }
        return nullptr;
    }
    // What a screen reader hears from the main window: its accessible name, which
    // changes (and so raises one name-change event) only when the state changes.
    QString announced() const { return form->accessibleName(); }
};

// The events the windows raise for screen readers while it lives, as the
// platform's bridge would get them. Qt hands events on only while a screen
// reader is there, so the log plays one, as Qt's own tests do.
class EventLog {
public:
    EventLog()
    {
        s_events.clear();
        m_platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        if (m_platform)
            m_platform->setActive(true);
        m_previous = QAccessible::installUpdateHandler(&EventLog::record);
    }
    ~EventLog()
    {
        QAccessible::installUpdateHandler(m_previous);
        if (m_platform)
            m_platform->setActive(false);
    }
    // Without a bridge to tell, the log would stay empty and prove nothing.
    bool listening() const { return QAccessible::isActive(); }
    Q_DISABLE_COPY_MOVE(EventLog)

    // "object: event" for the events a screen reader is told of, in order.
    QStringList told() const
    {
        QStringList out;
        for (const auto& [object, type] : s_events) {
            if (kTold.contains(type))
                out << object + u": "_s + QString::fromLatin1(eventName(type));
        }
        return out;
    }
    void clear() { s_events.clear(); }

private:
    static const char* eventName(QAccessible::Event type)
    {
        switch (type) {
        case QAccessible::NameChanged:
            return "name";
        case QAccessible::DescriptionChanged:
            return "description";
        case QAccessible::ValueChanged:
            return "value";
        default:
            return "text";
        }
    }
    static void record(QAccessibleEvent* event)
    {
        s_events.append({event->object() ? event->object()->objectName() : QString(), event->type()});
    }

    static inline const QSet<QAccessible::Event> kTold{QAccessible::NameChanged,  QAccessible::DescriptionChanged,
                                                       QAccessible::ValueChanged, QAccessible::TextUpdated,
                                                       QAccessible::TextInserted, QAccessible::TextRemoved};
    static inline QList<std::pair<QString, QAccessible::Event>> s_events;
    QAccessible::UpdateHandler m_previous = nullptr;
    QPlatformAccessibility* m_platform = nullptr;
};

QAccessibleInterface* accessible(QWidget* window, const QString& name)
{
    QObject* object = window->objectName() == name ? window : window->findChild<QObject*>(name);
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

QString allText(QAccessibleInterface* iface)
{
    QAccessibleTextInterface* text = iface->textInterface();
    return text ? text->text(0, text->characterCount()) : QString();
}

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
    void controlsSayWhatTheyShow_data();
    void controlsSayWhatTheyShow();
    void onlyChangesAreTold();
    void spinEditsAreSpinButtons_data();
    void spinEditsAreSpinButtons();
    void colourSwatchesAreButtonsNamingTheirColour();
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
    // In words a voice reads naturally, while the digits stay as drawn.
    QCOMPARE(iface->text(QAccessible::Value), u"1秒00"_s);
    QCOMPARE(allText(iface), u"1秒00"_s);
}

void TestAccessibility::controlsSayWhatTheyShow_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("text"); // through the Text interface; empty: none offered

    const auto row = [](const char* what, const QString& window, const QString& control, QAccessible::Role role,
                        const QString& name, const QString& description, const QString& text = {}) {
        QTest::addRow("%s", what) << window << control << int(role) << name << description << text;
    };
    row("main window", u"Form1"_s, u"Form1"_s, QAccessible::Window, u"0秒00、クロナロ"_s, QString());
    row("display panel", u"Form1"_s, u"Panel1"_s, QAccessible::Pane, QString(), QString());
    row("elapsed display", u"Form1"_s, u"L_SWT"_s, QAccessible::StaticText, u"経過時間"_s, QString(), u"0秒00"_s);
    row("alarm label", u"Form1"_s, u"L_AlarmTime"_s, QAccessible::StaticText, u"アラーム 0秒00"_s,
        u"アラーム設定時間"_s, u"アラーム 0秒00"_s);
    row("chime label", u"Form1"_s, u"L_Chime"_s, QAccessible::StaticText, u"チャイムなし"_s, u"次のチャイムは"_s,
        u"チャイムなし"_s);
    row("Start/Stop", u"Form1"_s, u"btn_Start"_s, QAccessible::Button, u"スタート/ストップ"_s, u"計測の開始と停止"_s);
    row("Reset", u"Form1"_s, u"btn_Reset"_s, QAccessible::Button, u"リセット"_s, u"経過時間を0に戻す"_s);
    row("picture button", u"Form1"_s, u"BitBtn1"_s, QAccessible::Button, u"バックライトをつける"_s,
        u"バックライトをつける"_s);
    row("version button", u"Form1"_s, u"BitBtn4"_s, QAccessible::Button, u"ヴァージョン情報"_s, u"ヴァージョン情報"_s);
    row("countdown window", u"F_CountDown"_s, u"F_CountDown"_s, QAccessible::Window, u"カウントダウン"_s, QString());
    row("countdown digit", u"F_CountDown"_s, u"Label1"_s, QAccessible::StaticText, u"開始までの秒数"_s, QString(),
        u"CD"_s);
    row("time-over notice", u"F_Mes"_s, u"F_Mes"_s, QAccessible::Dialog, u"時間超過"_s, u"時間です"_s);
    row("About box", u"About"_s, u"About"_s, QAccessible::Dialog, u"バージョン情報"_s, QString());
    row("time-over text", u"F_Mes"_s, u"Label1"_s, QAccessible::StaticText, u"時間です"_s, QString(), u"時間です"_s);
}

void TestAccessibility::controlsSayWhatTheyShow()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, text);

    Fixture f;
    QAccessibleInterface* iface = accessible(f.window(window), control);
    QVERIFY(iface);
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), description);
    QCOMPARE(iface->textInterface() != nullptr, !text.isEmpty());
    QCOMPARE(allText(iface), text);
}

void TestAccessibility::onlyChangesAreTold()
{
    // Two chimes five and thirty seconds ahead: ten seconds of timing pass the first.
    Fixture f;
    const QString dataFile = f.dir.filePath(u"kronalo.dat"_s);
    QFile data(dataFile);
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.write("09:00:05=first\n09:00:30=second\n");
    data.close();
    MainEngine& engine = f.form->engine();
    engine.state().DataFile = dataFile.toStdString();
    f.platform.setTimeOfDay(9, 0, 0);
    engine.LoadChimeList();
    engine.SortChimeList();
    engine.state().NextChimeIndex = 0; // as at start-up: the selection only moves forward
    engine.SelectNextChime();
    f.form->show();
    QCOMPARE(f.form->L_Chime->text(), u"Chime:9:00:05"_s);
    QAccessibleInterface* start = accessible(f.form, u"btn_Start"_s);
    QAccessibleInterface* chime = accessible(f.form, u"L_Chime"_s);
    EventLog log;
    QVERIFY(log.listening());

    f.form->btn_StartClick();
    QCOMPARE(f.form->btn_Start->text(), u"Stop"_s);
    QCOMPARE(log.told(), (QStringList{u"btn_Start: name"_s, u"Form1: name"_s}));
    log.clear();

    for (int i = 0; i < 100; ++i)
        f.tick();

    // A hundred new digits and ten new captions, and only the new next chime is told.
    QCOMPARE(f.form->L_SWT->text(), u"00:00'10\"00"_s);
    QCOMPARE(chime->text(QAccessible::Name), u"チャイム 9時0分30秒"_s);
    QCOMPARE(chime->text(QAccessible::Description), u"second"_s);
    QCOMPARE(log.told(), (QStringList{u"L_Chime: name"_s, u"L_Chime: description"_s}));
    log.clear();

    f.form->btn_StartClick();
    QCOMPARE(f.form->btn_Start->text(), u"Start"_s);
    // Qt tells the caption change, though the name stays; the program's own
    // events leave out a name that did not change (the end-to-end test hears it).
    QCOMPARE(start->text(QAccessible::Name), u"スタート/ストップ"_s);
    QCOMPARE(log.told(), (QStringList{u"btn_Start: name"_s, u"Form1: name"_s}));
}

void TestAccessibility::spinEditsAreSpinButtons_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("set");  // given through the Value interface
    QTest::addColumn<int>("kept"); // the value it then holds
    constexpr int unbounded = std::numeric_limits<std::int32_t>::max();
    QTest::addRow("hours: no range") << u"SpinEdit1"_s << 0 << unbounded << 1193 << 1193;
    QTest::addRow("minutes: 10 at first") << u"SpinEdit2"_s << 10 << unbounded << 59 << 59;
    QTest::addRow("countdown: 0 to 10") << u"SE_CountDown"_s << 0 << 10 << 15 << 10;
}

void TestAccessibility::spinEditsAreSpinButtons()
{
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(int, maximum);
    QFETCH(int, set);
    QFETCH(int, kept);

    Fixture f;
    auto* edit = f.alarmSetDlg->findChild<SpinEdit*>(field);
    QVERIFY(edit);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(edit);
    QCOMPARE(iface->role(), QAccessible::SpinBox);
    QCOMPARE(iface->text(QAccessible::Name), edit->accessibleName());
    QAccessibleValueInterface* v = iface->valueInterface();
    QVERIFY(v);
    QCOMPARE(v->currentValue().toInt(), value);
    QCOMPARE(v->minimumValue().toInt(), 0);
    QCOMPARE(v->maximumValue().toInt(), maximum);
    // What is typed is read as text too.
    QCOMPARE(allText(iface), QString::number(value));
    QVERIFY(iface->editableTextInterface());

    EventLog log;
    QVERIFY(log.listening());
    v->setCurrentValue(set);
    QCOMPARE(edit->value(), kept);
    QCOMPARE(v->currentValue().toInt(), kept);
    QVERIFY2(log.told().contains(field + u": value"_s), qPrintable(log.told().join(u", "_s)));

    // The arrows are its increase and decrease actions.
    iface->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    QCOMPARE(edit->value(), kept - 1);
    iface->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    QCOMPARE(edit->value(), kept);
}

void TestAccessibility::colourSwatchesAreButtonsNamingTheirColour()
{
    Fixture f;
    f.alarmSetDlg->FormShow(); // the swatches take the main window's colours
    auto* swatch = f.alarmSetDlg->findChild<ColorSwatch*>(u"Panel1"_s);
    QVERIFY(swatch);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(swatch);
    QCOMPARE(iface->role(), QAccessible::Button);
    QCOMPARE(iface->text(QAccessible::Name), u"背景の色"_s);
    QCOMPARE(iface->text(QAccessible::Description), u"#008000 (赤 0, 緑 128, 青 0)"_s);

    EventLog log;
    QVERIFY(log.listening());
    swatch->setColor(0x3366CC);
    swatch->setColor(0x3366CC);
    QCOMPARE(iface->text(QAccessible::Description), u"#CC6633 (赤 204, 緑 102, 青 51)"_s);
    QCOMPARE(log.told(), QStringList{u"Panel1: description"_s});
    // A system colour follows the desktop, and says so.
    swatch->setColor(clBtnFace);
    QVERIFY(iface->text(QAccessible::Description).startsWith(u"システムの色 #"_s));

    // Pressing it asks for the colour choice, which is not opened here.
    QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    QObject::disconnect(swatch, &ColorSwatch::clicked, nullptr, nullptr);
    QSignalSpy clicked(swatch, &ColorSwatch::clicked);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(clicked.wait(1000));
    QCOMPARE(clicked.size(), 1);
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

    QTest::addRow("start") << std::function<void(Fixture&)>(nothing) << std::function<void(Fixture&)>(running)
                           << u"計測中、クロナロ"_s;
    QTest::addRow("stop") << std::function<void(Fixture&)>([](Fixture& f) {
        f.form->btn_StartClick();
        f.tick(1230);
    }) << std::function<void(Fixture&)>([](Fixture& f) { f.form->btn_StartClick(); })
                          << u"停止 1秒23、クロナロ"_s;
    QTest::addRow("reset") << std::function<void(Fixture&)>([](Fixture& f) {
        f.form->btn_StartClick();
        f.tick(1230);
        f.form->btn_StartClick();
    }) << std::function<void(Fixture&)>([](Fixture& f) { f.form->btn_ResetClick(); })
                           << u"0秒00、クロナロ"_s;
    QTest::addRow("restored from run-minimised") << std::function<void(Fixture&)>([](Fixture& f) {
        f.form->engine().state().RunMinimized = true;
        f.form->btn_StartClick();
        f.form->setWindowState(Qt::WindowMinimized);
        f.tick(2000);
    }) << std::function<void(Fixture&)>([](Fixture& f) { f.form->setWindowState(Qt::WindowNoState); })
                                                 << u"停止 2秒00、クロナロ"_s;
    QTest::addRow("alarm, timing goes on")
        << std::function<void(Fixture&)>([armed](Fixture& f) { armed(f, false); })
        << std::function<void(Fixture&)>(tenTicks) << u"時間超過、計測中、クロナロ"_s;
    // The force-stop also stops timing; the notice tells the time over.
    QTest::addRow("alarm with force stop") << std::function<void(Fixture&)>([armed](Fixture& f) { armed(f, true); })
                                           << std::function<void(Fixture&)>(tenTicks) << u"停止 0秒50、クロナロ"_s;
    QTest::addRow("countdown shown") << std::function<void(Fixture&)>([](Fixture& f) {
        f.form->engine().state().CountdownSeconds = 3;
    }) << std::function<void(Fixture&)>([](Fixture& f) { f.form->btn_StartClick(); })
                                     << u"カウントダウン中、クロナロ"_s;
    // Nothing stale: an aborted countdown leaves the window saying what holds.
    QTest::addRow("countdown aborted") << std::function<void(Fixture&)>([](Fixture& f) {
        f.form->engine().state().CountdownSeconds = 3;
        f.form->btn_StartClick();
    }) << std::function<void(Fixture&)>([](Fixture& f) {
        f.countDown->Button1Click();
        f.tick();
    }) << u"0秒00、クロナロ"_s;
    QTest::addRow("countdown ends: timing starts") << std::function<void(Fixture&)>([](Fixture& f) {
        f.form->engine().state().CountdownSeconds = 1;
        f.form->btn_StartClick();
    }) << std::function<void(Fixture&)>([](Fixture& f) {
        f.tick(1000);
        f.tick();
    }) << u"計測中、クロナロ"_s;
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
    QTest::addColumn<QString>("focus");   // the control that has the focus when Enter is pressed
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
    QCOMPARE(defaults, pressed.isEmpty() ? QStringList() : QStringList{pressed});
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
