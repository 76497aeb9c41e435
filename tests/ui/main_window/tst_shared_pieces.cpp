// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces every window shares: colour values and the design fonts' stand-ins.
#include <QApplication>
#include <QFontInfo>
#include <QtTest>

#include "ui/shared/Colors.h"
#include "ui/shared/Fonts.h"

using namespace kronalo;
using namespace Qt::Literals::StringLiterals;

// Checks two conversions against tables: colour values to QColor and back, and design font names
// to the families that replace them. Neither test needs a window or a platform, and no state
// passes between rows.
class TestSharedPieces : public QObject {
    Q_OBJECT

private slots:
    void colours_data();
    void colours();
    void fonts_data();
    void fonts();
};

void TestSharedPieces::colours_data()
{
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QColor>("expected");
    const QPalette pal = QApplication::palette();
    // Red sits in the low byte, blue in the high one.
    QTest::addRow("red") << quint32 {clRed} << QColor(255, 0, 0);
    QTest::addRow("green") << quint32 {clGreen} << QColor(0, 128, 0);
    QTest::addRow("aqua") << quint32 {clAqua} << QColor(0, 255, 255);
    QTest::addRow("blue") << quint32 {0xFF0000} << QColor(0, 0, 255);
    // Three different bytes expose any swap of channels: 0x56, the low byte, is red, 0x34 green
    // and 0x12 blue.
    QTest::addRow("mixed channels") << quint32 {0x123456} << QColor(0x56, 0x34, 0x12);
    // A system colour has no fixed channels, so the expected value is read from the application's
    // palette at run time.
    QTest::addRow("button face follows the palette") << quint32 {clBtnFace} << pal.color(QPalette::Button);
    QTest::addRow("window text follows the palette") << quint32 {clWindowText} << pal.color(QPalette::WindowText);
}

void TestSharedPieces::colours()
{
    QFETCH(quint32, value);
    QFETCH(QColor, expected);
    QCOMPARE(toQColor(value), expected);
    // System colours are left out of the way back: a QColor holds just the channels and cannot
    // tell which palette role they came from.
    if (!IsSystemColor(value))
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
    // family() returns the name that was asked for, which shows the mapping; QFontInfo below tells
    // which face was really found.
    QCOMPARE(font.family(), family);
    QCOMPARE(font.pixelSize(), 21);
    QVERIFY(font.bold());
    // The stand-in must be installed, or the layouts would be measured with another face.
    QCOMPARE(QFontInfo(font).family(), family);
}

QTEST_MAIN(TestSharedPieces)
#include "tst_shared_pieces.moc"
