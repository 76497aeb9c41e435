// SPDX-License-Identifier: GPL-3.0-or-later
// The platform services as the engine and the windows use them, offscreen.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>
#include <QWidget>
#include <QWindow>

#include "platform/qt/LinuxPlatform.h"
#include "platform/qt/SoundPlayer.h"
#include "platform/qt/TextCodec.h"

using namespace kronalo;
using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(std::string)

namespace {

// Counts the hides a window goes through: re-creating it to change a flag would hide it.
class HideCounter : public QObject {
public:
    int hides = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            ++hides;
        return false;
    }
};

} // namespace

class TestLinuxPlatform : public QObject {
    Q_OBJECT

private slots:
    void compareTextIgnoresCaseUnderTheLocale_data();
    void compareTextIgnoresCaseUnderTheLocale();
    void sortTextsKeepsCompareTextsOrder();
    void clocksCountMillisecondsOfLocalTime();
    void screenIsThePrimaryOneWhereverItLies();
    void screensAreEveryScreenThePrimaryFirst();
    void aNewTimeZoneIsFollowedWithinASecond();
    void topmostOnAShownWindowKeepsItShown();
    void topmostBeforeShowingGoesWithTheWindow();
    void restoreReportsWhetherItWasMinimised();
    void windowRequestsWithoutWindowsDoNothing();
    void helpGoesToTheHandler();
    void localeChangeRereadsTheSettings();
    void soundWithoutAServerPlaysNothing();
    void executablePathIsOurs();
    void textAsShownIsWhatTheWindowsShow_data();
    void textAsShownIsWhatTheWindowsShow();
};

void TestLinuxPlatform::compareTextIgnoresCaseUnderTheLocale_data()
{
    QTest::addColumn<std::string>("a");
    QTest::addColumn<std::string>("b");
    QTest::addColumn<int>("order");

    QTest::addRow("apple before Banana") << std::string("08:00:00=apple") << std::string("08:00:00=Banana") << -1;
    QTest::addRow("Banana after apple") << std::string("08:00:00=Banana") << std::string("08:00:00=apple") << 1;
    QTest::addRow("case alone is equal") << std::string("08:00:00=APPLE") << std::string("08:00:00=apple") << 0;
    QTest::addRow("empty first") << std::string() << std::string("00:00:00=a") << -1;
    QTest::addRow("both empty") << std::string() << std::string() << 0;
    QTest::addRow("text order, not time order") << std::string("8:00:00=a") << std::string("23:00:00=a") << 1;
    QTest::addRow("digits in order") << std::string("07:30:00=B") << std::string("08:00:00=A") << -1;
    // A Shift-JIS file entry and the same entry typed in (UTF-8) are the same text.
    QTest::addRow("shift-jis equals utf-8")
        << std::string("09:00:00=\x8e\x9e\x8a\xd4") << std::string("09:00:00=\xe6\x99\x82\xe9\x96\x93") << 0;
}

void TestLinuxPlatform::compareTextIgnoresCaseUnderTheLocale()
{
    QFETCH(std::string, a);
    QFETCH(std::string, b);
    QFETCH(int, order);
    LinuxPlatform platform;
    const int got = platform.compareText(a, b);
    QCOMPARE((got > 0) - (got < 0), order);
}

// The fast sort of long lists ends exactly where a stable sort by compareText
// does. In the C locale it leaves the sort to core; run a second time with
// LANG=ja_JP.UTF-8 (KRONALO_COLLATING_LOCALE set) for a locale that collates.
void TestLinuxPlatform::sortTextsKeepsCompareTextsOrder()
{
    LinuxPlatform platform;
    std::vector<std::string> texts = {"09:00:00=Tea",
                                      "08:00:00=Banana",
                                      "",
                                      "09:00:00=tea",
                                      "08:00:00=apple",
                                      "8:00:00=late",
                                      "09:00:00=\x8e\x9e\x8a\xd4",
                                      "09:00:00=時間",
                                      "07:30:00=B",
                                      "09:00:00=TEA",
                                      "23:00:00=night",
                                      "09:00:00=ｶﾅ",
                                      "09:00:00=カナ"};
    if (!qEnvironmentVariableIsSet("KRONALO_COLLATING_LOCALE")) {
        QVERIFY(!platform.sortTexts(texts));
        return;
    }
    for (int round = 0; round < 2; ++round) { // in no order, then already in order
        std::vector<std::string> expected = texts;
        std::stable_sort(expected.begin(), expected.end(), [&platform](const std::string& a, const std::string& b) {
            return platform.compareText(a, b) < 0;
        });
        QVERIFY(platform.sortTexts(texts));
        QCOMPARE(texts, expected);
    }
}

// Run a second time on a screen that is not at 0,0 (offset_screen.json), with
// KRONALO_OFFSET_SCREEN set to say so.
void TestLinuxPlatform::screenIsThePrimaryOneWhereverItLies()
{
    LinuxPlatform platform;
    const ScreenSize screen = platform.screenSize();
    QCOMPARE(QRect(screen.left, screen.top, screen.width, screen.height), QGuiApplication::primaryScreen()->geometry());
    if (qEnvironmentVariableIsSet("KRONALO_OFFSET_SCREEN"))
        QCOMPARE(QRect(screen.left, screen.top, screen.width, screen.height), QRect(1920, 56, 1280, 1024));
}

void TestLinuxPlatform::screensAreEveryScreenThePrimaryFirst()
{
    LinuxPlatform platform;
    QList<QRect> got;
    for (const ScreenSize& s : platform.screens())
        got.append(QRect(s.left, s.top, s.width, s.height));
    QList<QRect> expected{QGuiApplication::primaryScreen()->geometry()};
    if (qEnvironmentVariableIsSet("KRONALO_OFFSET_SCREEN"))
        expected = {QRect(1920, 56, 1280, 1024), QRect(0, 0, 1920, 1080)};
    QCOMPARE(got, expected);
}

// The C library reads the zone once; a zone changed while we run must still show.
// The time of day moves to it only once the change is counted, so that a tick
// never reads the new zone's time against the old zone's next chime.
void TestLinuxPlatform::aNewTimeZoneIsFollowedWithinASecond()
{
    const QByteArray zone = qgetenv("TZ");
    LinuxPlatform platform;
    const std::uint32_t changes = platform.timeZoneChanges();
    const double before = platform.timeOfDay() * 86400000.0;
    // Nine hours west of before, give or take the time the test took.
    const auto movedWest = [&](double now) { return std::fmod(before - now + 86400000.0, 86400000.0); };
    qputenv("TZ", "UTC0");
    QTest::qWait(1100); // past the time the zone may go unlooked at
    const double uncounted = movedWest(platform.timeOfDay() * 86400000.0);
    QVERIFY2(uncounted < 5000.0 || uncounted > 86395000.0, qPrintable(QString::number(uncounted)));
    QTRY_VERIFY_WITH_TIMEOUT(platform.timeZoneChanges() == changes + 1, 3000);
    const double moved = movedWest(platform.timeOfDay() * 86400000.0);
    qputenv("TZ", zone);
    QVERIFY2(std::abs(moved - 9 * 3600000.0) < 5000.0, qPrintable(QString::number(moved)));
    QTRY_VERIFY_WITH_TIMEOUT(platform.timeZoneChanges() == changes + 2, 3000);
    QTest::qWait(1500);
    QCOMPARE(platform.timeZoneChanges(), changes + 2); // an unchanged zone is not a change
}

void TestLinuxPlatform::clocksCountMillisecondsOfLocalTime()
{
    LinuxPlatform platform;
    // The test runs in a time zone far from UTC, so a UTC reading shows here.
    const double local = QTime(0, 0).msecsTo(QTime::currentTime());
    const double day = platform.timeOfDay() * 86400000.0;
    const double apart = std::fmod(std::abs(day - local), 86400000.0);
    QVERIFY2(std::min(apart, 86400000.0 - apart) < 2000.0, qPrintable(QString::number(apart)));

    const std::uint32_t before = platform.tickCount();
    QTest::qSleep(200);
    const std::uint32_t elapsed = platform.tickCount() - before;
    QVERIFY2(elapsed >= 195 && elapsed < 5000, qPrintable(QString::number(elapsed)));
}

void TestLinuxPlatform::topmostOnAShownWindowKeepsItShown()
{
    LinuxPlatform platform;
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const WId id = window.winId();
    HideCounter hides;
    window.installEventFilter(&hides);
    platform.registerWindow(WindowId::Notice, &window);

    platform.setTopmost(WindowId::Notice);
    platform.setTopmost(WindowId::Notice); // every call, as on each activation

    QCOMPARE(hides.hides, 0);
    QVERIFY(window.isVisible());
    QCOMPARE(window.winId(), id);
    QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestLinuxPlatform::topmostBeforeShowingGoesWithTheWindow()
{
    LinuxPlatform platform;
    QWidget window;
    platform.registerWindow(WindowId::CountDown, &window);
    platform.setTopmost(WindowId::CountDown);
    QVERIFY(!window.isVisible());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
}

void TestLinuxPlatform::restoreReportsWhetherItWasMinimised()
{
    LinuxPlatform platform;
    QWidget main;
    platform.registerWindow(WindowId::Main, &main);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));

    QVERIFY(!platform.restoreApplication()); // not minimised: no restore event
    platform.minimizeApplication();
    QVERIFY(main.isMinimized());
    QVERIFY(platform.restoreApplication());
    QVERIFY(!main.isMinimized());
    QVERIFY(main.isVisible());
    QVERIFY(!platform.restoreApplication());
    platform.bringToFront();
    QVERIFY(main.isVisible());
}

void TestLinuxPlatform::windowRequestsWithoutWindowsDoNothing()
{
    LinuxPlatform platform;
    {
        QWidget gone;
        platform.registerWindow(WindowId::Main, &gone);
    }
    // Windows register during start-up; a request before (or after) must not crash.
    platform.setTopmost(WindowId::Main);
    platform.setTopmost(WindowId::Notice);
    platform.minimizeApplication();
    QVERIFY(!platform.restoreApplication());
    platform.bringToFront();
    platform.flashWindow(WindowId::Notice, true);
    platform.flashWindow(WindowId::Notice, false);
    platform.setApplicationTitle("Kronalo");
}

void TestLinuxPlatform::helpGoesToTheHandler()
{
    LinuxPlatform platform;
    platform.showHelp("Horolet.hlp", HelpCommand::Context, 18); // no viewer yet: dropped

    struct HelpRequest {
        std::string file;
        HelpCommand command;
        int data;
    };
    std::vector<HelpRequest> seen;
    platform.setHelpHandler([&](const std::string& file, HelpCommand command, int data) {
        seen.push_back({file, command, data});
    });
    platform.showHelp("Horolet.hlp", HelpCommand::Contents, 1);
    QCOMPARE(seen.size(), std::size_t{1});
    QCOMPARE(seen[0].file, std::string("Horolet.hlp"));
    QVERIFY(seen[0].command == HelpCommand::Contents);
    QCOMPARE(seen[0].data, 1);
}

void TestLinuxPlatform::localeChangeRereadsTheSettings()
{
    LinuxPlatform platform;
    QSignalSpy spy(&platform, &LinuxPlatform::regionalSettingsChanged);
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &change);
    QCOMPARE(spy.count(), 1);

    // The same event reaching a window is not the desktop's announcement.
    QWidget window;
    QCoreApplication::sendEvent(&window, &change);
    QCOMPARE(spy.count(), 1);
}

void TestLinuxPlatform::soundWithoutAServerPlaysNothing()
{
    // The test runs with PULSE_SERVER pointing nowhere: no sound server at all.
    QTemporaryDir dir;
    QFile wav(dir.filePath(u"chime.wav"_s));
    QVERIFY(wav.open(QIODevice::WriteOnly));
    wav.write(QByteArray::fromHex("52494646240000005741564566"
                                  "6d74201000000001000100401f0000803e0000020010006461746100000000"));
    wav.close();

    LinuxPlatform platform(nullptr, makeSoundPlayer);
    platform.playSound(QFile::encodeName(wav.fileName()).toStdString(), true);
    platform.playSound("", true);
    platform.playSound("", false);
    platform.beep(BeepKind::Question);
    platform.playSound("/nonexistent/alarm.wav", false);
    QTest::qWait(200);
    QVERIFY(!platform.sound().isPlaying());
    QVERIFY(!platform.sound().isDecoding());
    platform.stopSound();
}

void TestLinuxPlatform::executablePathIsOurs()
{
    LinuxPlatform platform;
    QCOMPARE(QString::fromStdString(platform.executablePath()), QCoreApplication::applicationFilePath());
}

void TestLinuxPlatform::textAsShownIsWhatTheWindowsShow_data()
{
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<std::string>("shown");
    QTest::addRow("ASCII") << std::string("/home/a/list.dat") << std::string("/home/a/list.dat");
    QTest::addRow("UTF-8 as it is") << std::string("/d/練習.dat") << std::string("/d/練習.dat");
    // 練習データ① in CP932: the circled digit is one of its NEC extensions.
    QTest::addRow("Shift-JIS decoded") << std::string("/d/\x97\xfb\x8f\x4b\x83\x66\x81\x5b\x83\x5e\x87\x40.dat")
                                       << std::string("/d/練習データ①.dat");
}

void TestLinuxPlatform::textAsShownIsWhatTheWindowsShow()
{
    QFETCH(std::string, bytes);
    QFETCH(std::string, shown);
    LinuxPlatform platform;
    QCOMPARE(platform.textAsShown(bytes), shown);
    QCOMPARE(QString::fromStdString(platform.textAsShown(bytes)), decodeText(bytes));
}

QTEST_MAIN(TestLinuxPlatform)
#include "tst_linuxplatform.moc"
