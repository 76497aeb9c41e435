// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces every window shares: colour values, the design fonts' stand-ins,
// centring on the screens the platform reports, the standard error report, the
// signals that reach a handler through it and the keys that may answer it, and
// the main window's close request, which that report can interrupt.
#include <optional>
#include <stdexcept>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/FakePlatform.h"
#include "tests/support/ModalDialog.h"
#include "ui/main_window/TForm1.h"
#include "ui/shared/Centering.h"
#include "ui/shared/Colors.h"
#include "ui/shared/Fonts.h"
#include "ui/shared/Guard.h"
#include "ui/shared/KeyAnswerFilter.h"

using namespace kronalo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Reads the text of the next modal box and presses its OK.
void answerNextBox(QString& text, bool& shown)
{
    test::whenModal<QMessageBox>([&text, &shown](QMessageBox* box) {
        shown = true;
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}

const QString kEllipsis = QString(QChar(0x2026));
const QString kNotATime = u"' は時刻ではありません."_s;

} // namespace

class TestSharedPieces : public QObject {
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
    void fonts_data();
    void fonts();
    void centring_data();
    void centring();
    void longReportsAreCut_data();
    void longReportsAreCut();
    void connectedHandlersReportTheirFailure();
    void onlyAKeyPressedForTheReportAnswersIt_data();
    void onlyAKeyPressedForTheReportAnswersIt();
    void closeRequestDuringItsRefusal();
};

void TestSharedPieces::colours_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QColor>("expected");
    const QPalette pal = QApplication::palette();
    // Red sits in the low byte, blue in the high one.
    QTest::addRow("red") << quint32{clRed} << QColor(255, 0, 0);
    QTest::addRow("green") << quint32{clGreen} << QColor(0, 128, 0);
    QTest::addRow("aqua") << quint32{clAqua} << QColor(0, 255, 255);
    QTest::addRow("blue") << quint32{0xFF0000} << QColor(0, 0, 255);
    QTest::addRow("mixed channels") << quint32{0x123456} << QColor(0x56, 0x34, 0x12);
    QTest::addRow("button face follows the palette") << quint32{clBtnFace} << pal.color(QPalette::Button);
    QTest::addRow("window text follows the palette") << quint32{clWindowText} << pal.color(QPalette::WindowText);
}

void TestSharedPieces::colours()
{
    QFETCH(quint32, value);
    QFETCH(QColor, expected);
    QCOMPARE(toQColor(value), expected);
    if (!isSystemColor(value))
        QCOMPARE(fromQColor(expected), value);
}

void TestSharedPieces::fonts_data()
{
    QTest::addColumn<QString>("design");
    QTest::addColumn<QString>("family");
    QTest::addRow("proportional gothic") << u"ＭＳ Ｐゴシック"_s << u"IPAPGothic"_s;
    QTest::addRow("gothic") << u"ＭＳ ゴシック"_s << u"IPAGothic"_s;
    QTest::addRow("mincho") << u"ＭＳ 明朝"_s << u"IPAMincho"_s;
    QTest::addRow("times") << u"Times New Roman"_s << u"Liberation Serif"_s;
}

void TestSharedPieces::fonts()
{
    QFETCH(QString, design);
    QFETCH(QString, family);
    const QFont font = makeFont(design, 21, true, false);
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pixelSize(), 21);
    QVERIFY(font.bold());
    // The stand-in must be installed, or the layouts would be measured with another face.
    QCOMPARE(QFontInfo(font).family(), family);
}

void TestSharedPieces::centring_data()
{
    QTest::addColumn<bool>("desktop");
    QTest::addColumn<QRect>("primary");
    QTest::addColumn<QList<QRect>>("others");
    // The outer top-left of a 300 x 200 window, framed 2 pixels a side by the offscreen
    // platform: the frame is known at the first showing, and the window centred with it.
    QTest::addColumn<QPoint>("expected");

    const QRect full(0, 0, 1920, 1080);
    const QRect right(1920, 0, 1280, 1024);
    QTest::addRow("screen") << false << QRect(0, 0, 1024, 768) << QList<QRect>{} << QPoint(360, 282);
    // The screen is the primary one alone, wherever it lies on the desktop.
    QTest::addRow("screen right of another") << false << right << QList<QRect>{full} << QPoint(2408, 410);
    // Never above or left of the screen's corner, so the title bar stays on it.
    QTest::addRow("screen smaller than the window")
        << false << QRect(100, 50, 200, 150) << QList<QRect>{} << QPoint(100, 50);
    // The desktop is the area of all screens, 3200 x 1080 here.
    QTest::addRow("desktop of two screens") << true << full << QList<QRect>{right} << QPoint(1448, 438);
    QTest::addRow("desktop with the primary on the right") << true << right << QList<QRect>{full} << QPoint(1448, 438);
}

void TestSharedPieces::centring()
{
    QFETCH(bool, desktop);
    QFETCH(QRect, primary);
    QFETCH(QList<QRect>, others);
    QFETCH(QPoint, expected);

    const auto sizeOf = [](const QRect& r) { return ScreenSize{r.width(), r.height(), r.left(), r.top()}; };
    test::FakePlatform platform;
    platform.screen = sizeOf(primary);
    for (const QRect& other : others)
        platform.otherScreens.push_back(sizeOf(other));
    QWidget window;
    window.setFixedSize(300, 200);
    centreOnFirstShowing(window, platform, desktop ? CentreArea::Desktop : CentreArea::Screen);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.frameGeometry().topLeft(), expected);

    // Later showings keep the place the user left the window at.
    window.move(expected + QPoint(40, 30));
    window.hide();
    window.show();
    QCOMPARE(window.frameGeometry().topLeft(), expected + QPoint(40, 30));
}

void TestSharedPieces::longReportsAreCut_data()
{
    QTest::addColumn<QByteArray>("failure");
    QTest::addColumn<QString>("shown");
    const QString emoji = u"\U0001F514"_s; // one character, two UTF-16 units

    QTest::addRow("short text byte for byte")
        << u"'25:00' は時刻ではありません"_s.toUtf8() << u"'25:00' は時刻ではありません."_s;
    // 241 characters with the full stop: the longest text shown whole.
    const QString longest = QString(240, u'a');
    QTest::addRow("longest shown whole") << longest.toUtf8() << longest + u'.';
    const QString cut = QString(200, u'a') + QString(41, u'b');
    QTest::addRow("one more is cut") << cut.toUtf8() << QString(200, u'a') + kEllipsis + QString(39, u'b') + u'.';
    // A whole line of a hand-edited data file that is no time at all.
    QByteArray huge(50 * 1024 * 1024, 'x');
    QTest::addRow("50 MB rejected time text")
        << QByteArray("'" + huge + u"' は時刻ではありません"_s.toUtf8())
        << u"'"_s + QString(199, u'x') + kEllipsis + QString(40 - kNotATime.size(), u'x') + kNotATime;
    QTest::addRow("surrogate pair at the head's end") << (QString(199, u'a') + emoji + QString(300, u'c')).toUtf8()
                                                      << QString(199, u'a') + kEllipsis + QString(39, u'c') + u'.';
    QTest::addRow("surrogate pair at the tail's start") << (QString(300, u'a') + emoji + QString(38, u'c')).toUtf8()
                                                        << QString(200, u'a') + kEllipsis + QString(38, u'c') + u'.';
}

void TestSharedPieces::longReportsAreCut()
{
    QFETCH(QByteArray, failure);
    QFETCH(QString, shown);

    test::FakePlatform platform;
    QString text;
    bool boxShown = false;
    answerNextBox(text, boxShown);
    guarded(platform, nullptr, [&failure] { throw Failure(failure.toStdString()); });

    QVERIFY(boxShown);
    QCOMPARE(text, shown);
}

// A handler connected through connectGuarded, a window's member or a lambda, ends
// at its failure with the standard report, and the signal returns to its sender.
class FailingWindow : public QWidget {
public:
    int runs = 0;
    void Button1Click()
    {
        ++runs;
        throw Failure("member failed");
    }
};

void TestSharedPieces::connectedHandlersReportTheirFailure()
{
    test::FakePlatform platform;
    FailingWindow window;
    QPushButton member(&window);
    QPushButton lambda(&window);
    connectGuarded(platform, &member, &QPushButton::clicked, &window, &FailingWindow::Button1Click);
    connectGuarded(platform, &lambda, &QPushButton::clicked, &window, [&window] {
        ++window.runs;
        throw std::runtime_error("lambda failed");
    });

    for (auto [button, report] : {std::pair{&member, u"member failed."_s}, std::pair{&lambda, u"lambda failed."_s}}) {
        QString text;
        bool shown = false;
        answerNextBox(text, shown);
        button->click();
        QVERIFY(shown);
        QCOMPARE(text, report);
    }
    QCOMPARE(window.runs, 2);
}

void TestSharedPieces::onlyAKeyPressedForTheReportAnswersIt_data()
{
    // X key codes: 36 Return, 9 Escape, 65 Space. Steps, in order:
    //   +N  key N goes down       -N  key N comes up
    //   ~N  one repeat of a held key: a release and a press, the key staying down
    //   ^N  the same, with both events marked as repeats (where Qt notices)
    //   focus  the report takes the focus    open  the report must still be open here
    //   nostate  the platform cannot say which keys are down
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("answered");
    QTest::addRow("Return") << u"focus +36 -36"_s << true;
    QTest::addRow("Escape") << u"focus +9 -9"_s << true;
    QTest::addRow("Space") << u"focus +65 -65"_s << true;
    QTest::addRow("held on the report, answers once let go") << u"focus +36 ~36 ~36 ^36 open -36"_s << true;
    QTest::addRow("held from before, repeating") << u"+36 focus ~36 ~36 ~36"_s << false;
    QTest::addRow("held from before, let go") << u"+36 focus ~36 -36"_s << false;
    QTest::addRow("let go, then pressed for the report") << u"+36 focus -36 open +36 -36"_s << true;
    QTest::addRow("pressed before the focus, let go after") << u"+36 focus -36"_s << false;
    QTest::addRow("no key state: repeats marked") << u"nostate focus +36 ^36 ^36 open -36"_s << true;
}

void TestSharedPieces::onlyAKeyPressedForTheReportAnswersIt()
{
    QFETCH(QString, steps);
    QFETCH(bool, answered);

    KeySet down;
    bool stateKnown = true;
    QMessageBox box(QMessageBox::Critical, u"Kronalo"_s, u"text"_s, QMessageBox::Ok);
    new KeyAnswerFilter(box, [&]() -> std::optional<KeySet> {
        if (!stateKnown)
            return std::nullopt;
        return down;
    });
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Another window has the focus until the step that gives it to the report.
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));

    const auto send = [&box](QEvent::Type type, quint32 code, bool repeat) {
        const int keys[] = {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space};
        const int key = keys[code == 36 ? 0 : code == 9 ? 1 : 2];
        const QString text = key == Qt::Key_Escape ? u"\x1b"_s : key == Qt::Key_Return ? u"\r"_s : u" "_s;
        QKeyEvent event(type, key, Qt::NoModifier, code, 0, 0, text, repeat);
        QWidget* target = box.focusWidget() ? box.focusWidget() : &box;
        QApplication::sendEvent(target, &event);
    };
    for (const QString& step : steps.split(u' ')) {
        const quint32 code = step.mid(1).toUInt();
        if (step == u"focus") {
            QApplication::setActiveWindow(&box);
            QVERIFY(QTest::qWaitForWindowActive(&box));
        } else if (step == u"nostate") {
            stateKnown = false;
        } else if (step == u"open") {
            QVERIFY2(box.isVisible(), qPrintable(steps));
        } else if (step.startsWith(u'+')) {
            down.set(code);
            send(QEvent::KeyPress, code, false);
        } else if (step.startsWith(u'-')) {
            down.reset(code);
            send(QEvent::KeyRelease, code, false);
        } else {
            const bool marked = step.startsWith(u'^');
            send(QEvent::KeyRelease, code, marked);
            send(QEvent::KeyPress, code, marked);
        }
    }
    QCOMPARE(!box.isVisible(), answered);
}

void TestSharedPieces::closeRequestDuringItsRefusal()
{
    QTemporaryDir root;
    test::FakePlatform platform;
    const QString ini = QString::fromStdString(platform.placeProgramIn(root.path().toStdString())) + u"/kronalo.ini"_s;
    TForm1 form(platform);
    form.show();
    // An existing file in a folder where nobody, root included, can create a file,
    // and a list this run changed, which must be written back.
    form.engine().state().DataFile = "/proc/version";
    form.engine().state().ChimeList = {"08:00:00=changed"};
    form.btn_StartClick();

    // Every box that opens is counted and answered. Inside the first one's event loop
    // a second request comes: it must not save again nor open a report inside the report.
    int boxes = 0;
    bool removed = false;
    bool savedAgain = false;
    const auto answer = [&boxes](QMessageBox* box) {
        ++boxes;
        box->button(QMessageBox::Ok)->click();
    };
    test::whenModal<QMessageBox>([&](QMessageBox* first) {
        ++boxes;
        QObject nested;
        test::whenModal<QMessageBox>(answer, {.mustOpen = false, .scope = &nested});
        removed = QFile::remove(ini);
        // What a second termination signal or the session's end does.
        form.close();
        savedAgain = QFile::exists(ini);
        first->button(QMessageBox::Ok)->click();
    });
    QVERIFY(!form.close());

    QCOMPARE(boxes, 1);
    QVERIFY(removed);
    QVERIFY2(!savedAgain, "the settings were saved again inside the report");
    QVERIFY(form.isVisible());
    QVERIFY(form.engine().state().Running);

    // Once the report is answered, a later request tries again.
    boxes = 0;
    test::whenModal<QMessageBox>(answer);
    QVERIFY(!form.close());
    QCOMPARE(boxes, 1);
    QVERIFY(QFile::exists(ini));
}

QTEST_MAIN(TestSharedPieces)
#include "tst_shared_pieces.moc"
