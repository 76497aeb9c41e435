// SPDX-License-Identifier: GPL-3.0-or-later
// Texts decoded from the bytes files hold, and the clock settings a locale gives.
#include <string>

#include <QLocale>
#include <QTest>

#include "platform/qt/LocaleSettings.h"
#include "platform/qt/TextCodec.h"

using namespace kronalo;
using namespace Qt::Literals::StringLiterals;

// Checks two sets of conversions with tables of rows: file bytes to text and back, and a QLocale
// to the settings a clock display needs. Qt Test runs each function ending in _data first, then
// calls its partner once per row, which fetches the columns by name. Expected bytes are written as
// escapes, so the tests do not hang on the encoding of this source. Declaring std::string as a
// metatype lets it serve as a column.
Q_DECLARE_METATYPE(std::string)

class TestTextLocale : public QObject {
    Q_OBJECT

private slots:
    void decodesUtf8ElseShiftJis_data();
    void decodesUtf8ElseShiftJis();
    void brokenShiftJisKeepsWhatFollows();
    void encodesUtf8();
    void regionalSettingsFollowTheLocale_data();
    void regionalSettingsFollowTheLocale();
};

void TestTextLocale::decodesUtf8ElseShiftJis_data()
{
    QTest::addColumn<std::string>("bytes");
    QTest::addColumn<QString>("text");

    // A null and an empty QString compare equal, so the decoder may return either.
    QTest::addRow("empty") << std::string() << QString();
    QTest::addRow("ascii") << std::string("08:00:00=apple") << u"08:00:00=apple"_s;
    QTest::addRow("utf-8 kanji") << std::string("\xe6\x99\x82\xe9\x96\x93\xe8\xb6\x85\xe9\x81\x8e") << u"時間超過"_s;
    // The same four kanji as the row above, in 8 bytes instead of 12. 0x8e cannot begin a UTF-8
    // character, which is what sends the text to the fallback.
    QTest::addRow("shift-jis kanji") << std::string("\x8e\x9e\x8a\xd4\x92\xb4\x89\xdf") << u"時間超過"_s;
    // The ASCII part is valid in both encodings; the later bytes decide for the whole text. The
    // final 0x4f would be the letter O on its own, but here it is the second half of a kanji.
    QTest::addRow("shift-jis after ascii") << std::string("12:00:00=\x8c\xdf\x91\x4f") << u"12:00:00=午前"_s;
    // One byte, one character: half-width kana have no trail byte.
    QTest::addRow("shift-jis half-width kana") << std::string("\xb1") << u"ｱ"_s;
    // Windows' own table: NEC extensions, and the wave dash as a fullwidth tilde.
    QTest::addRow("cp932 circled digit") << std::string("\x87\x40") << u"①"_s;
    // Other Shift-JIS tables give U+301C for these bytes; U+FF5E is expected here.
    QTest::addRow("cp932 fullwidth tilde") << std::string("\x81\x60") << u"～"_s;
}

void TestTextLocale::decodesUtf8ElseShiftJis()
{
    QFETCH(std::string, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeText(bytes), text);
}

void TestTextLocale::brokenShiftJisKeepsWhatFollows()
{
    // A lead byte without its trail byte must not swallow the "=" of an entry.
    const QString text = decodeText(std::string("08:00:00\x81=apple"));
    // What stands in for the broken byte is left open; only the text on both sides of it is fixed.
    QVERIFY2(text.startsWith(u"08:00:00"_s) && text.endsWith(u"=apple"_s), qPrintable(text));
    // The two sides are 8 and 6 characters, so more than 14 means the broken byte left a visible
    // mark.
    QVERIFY(text.size() > 14);
    QVERIFY(decodeText(std::string("ab\x8e")).startsWith(u"ab"_s)); // cut off mid-character
}

void TestTextLocale::encodesUtf8()
{
    QCOMPARE(encodeText(u"Kronalo[時間超過]"_s),
             std::string("Kronalo[\xe6\x99\x82\xe9\x96\x93\xe8\xb6\x85\xe9\x81\x8e]"));
    QCOMPARE(encodeText(QString()), std::string());
    const std::string utf8 = "\xe5\x8d\x88\xe5\x89\x8d 9:05:07";
    // Valid UTF-8 must survive the way in and out byte for byte.
    QCOMPARE(encodeText(decodeText(utf8)), utf8);
}

void TestTextLocale::regionalSettingsFollowTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("leadingZero");
    QTest::addColumn<std::string>("timeSeparator");
    QTest::addColumn<std::string>("decimalSeparator");
    QTest::addColumn<bool>("twelveHour");
    QTest::addColumn<std::string>("am");
    QTest::addColumn<std::string>("pm");
    QTest::addColumn<bool>("designatorFirst");

    // The long pattern spells the units out ("H時mm分ss秒"); the clock still reads 9:05:07.
    QTest::addRow("Japanese") << u"ja_JP"_s << false << std::string(":") << std::string(".") << false
                              << std::string("\xe5\x8d\x88\xe5\x89\x8d") << std::string("\xe5\x8d\x88\xe5\xbe\x8c")
                              << false;
    QTest::addRow("US English") << u"en_US"_s << false << std::string(":") << std::string(".") << true
                                << std::string("AM") << std::string("PM") << false;
    // The designators are filled in even where the clock runs on 24 hours.
    QTest::addRow("German") << u"de_DE"_s << true << std::string(":") << std::string(",") << false << std::string("AM")
                            << std::string("PM") << false;
    // The only row with the designator ahead of the time.
    QTest::addRow("Korean, designator first")
        << u"ko_KR"_s << false << std::string(":") << std::string(".") << true
        << std::string("\xec\x98\xa4\xec\xa0\x84") << std::string("\xec\x98\xa4\xed\x9b\x84") << true;
    // Time and decimals use different signs here, the reverse of the usual pair, so a mix-up of
    // the two would show.
    QTest::addRow("Finnish, dot separator") << u"fi_FI"_s << false << std::string(".") << std::string(",") << false
                                            << std::string("ap.") << std::string("ip.") << false;
    QTest::addRow("C") << u"C"_s << true << std::string(":") << std::string(".") << false << std::string("AM")
                       << std::string("PM") << false;
}

void TestTextLocale::regionalSettingsFollowTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, leadingZero);
    QFETCH(std::string, timeSeparator);
    QFETCH(std::string, decimalSeparator);
    QFETCH(bool, twelveHour);
    QFETCH(std::string, am);
    QFETCH(std::string, pm);
    QFETCH(bool, designatorFirst);

    // Built from a name, so the user's own regional settings play no part.
    const RegionalSettings settings = regionalSettingsFor(QLocale(locale));
    QCOMPARE(settings.hourLeadingZero, leadingZero);
    QCOMPARE(settings.timeSeparator, timeSeparator);
    QCOMPARE(settings.decimalSeparator, decimalSeparator);
    QCOMPARE(settings.twelveHour, twelveHour);
    QCOMPARE(settings.amDesignator, am);
    QCOMPARE(settings.pmDesignator, pm);
    QCOMPARE(settings.designatorBeforeTime, designatorFirst);
}

// Needs no display: only a QCoreApplication is created.
QTEST_GUILESS_MAIN(TestTextLocale)
#include "tst_textlocale.moc"
