// SPDX-License-Identifier: GPL-3.0-or-later
// Time texts: what ParseTimeText takes and refuses, and the two ways times are written.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/Failure.h"
#include "core/chimes/TimeText.h"

namespace kronalo::test {
namespace {

// Checks how time texts are parsed, typed and written, with a time of day held as a fraction of a
// day. Most checks are tables: each row names its regional settings and its expected result, and a
// parameterised test body runs once per row. Parsed values are turned back into whole milliseconds
// since midnight before they are compared, and ms() builds those expectations, so ms(8, 5) is
// 29100000. dayFraction() goes the other way, to feed the two formatters. A last loop ties both
// directions together by parsing what FormatTimeText wrote.
constexpr long long ms(int h, int m, int s = 0, int milli = 0)
{
    return ((h * 60LL + m) * 60 + s) * 1000 + milli;
}

// Divides by the milliseconds in a day, so ms(12, 0), which is 43200000, becomes 0.5. The result
// stays below 1.0 for every input under 86400000.
double dayFraction(long long milliseconds)
{
    return static_cast<double>(milliseconds) / 86400000.0;
}

// Short names for the settings a row needs, so that a table row stays on one line; regionalFor()
// turns them into real settings.
enum class Locale { Default, Japanese, JapaneseMarkBefore, NoDesignators, DotSeparator, FullWidthColon };

// Starts from a default RegionalSettings and changes just the fields a case is about, so whatever
// a case leaves alone follows the defaults of that type. A new Locale value needs its own case
// here, or it silently behaves like Default.
RegionalSettings regionalFor(Locale locale)
{
    RegionalSettings r;
    switch (locale) {
    case Locale::Default:
        break;
    case Locale::Japanese:
        r.amDesignator = "午前";
        r.pmDesignator = "午後";
        break;
    case Locale::JapaneseMarkBefore:
        r.amDesignator = "午前";
        r.pmDesignator = "午後";
        r.designatorBeforeTime = true;
        break;
    // Empty designators must not match everywhere or switch off the English ones: "PM 8" still has
    // to give 20:00 with these settings.
    case Locale::NoDesignators:
        r.amDesignator.clear();
        r.pmDesignator.clear();
        break;
    // The decimal separator has to change along with the time separator, since a dot could not
    // play both parts. In "8.30.15,5" the dots divide hour, minute and second, and the comma
    // starts the milliseconds.
    case Locale::DotSeparator:
        r.timeSeparator = ".";
        r.decimalSeparator = ",";
        break;
    // One character but three bytes in UTF-8, so a parser that compares single bytes would fail on
    // it.
    case Locale::FullWidthColon:
        r.timeSeparator = "：";
        break;
    }
    return r;
}

struct AcceptCase {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique there and hold just letters, digits or underscores, as GoogleTest demands.
    const char* name;
    std::string text;
    Locale locale;
    // Milliseconds since midnight; 0 is a real expectation, for midnight.
    long long expectedMs;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const AcceptCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseTimeTextAccepts : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(ParseTimeTextAccepts, GivesTheTimeOfDay)
{
    const auto& c = GetParam();
    const double value = ParseTimeText(c.text, regionalFor(c.locale));
    // Comparing whole milliseconds keeps the tiny rounding of a day fraction out of the check. The
    // text is added to the failure output because the row itself prints as its name alone.
    EXPECT_EQ(millisecondsOfDay(value), c.expectedMs) << '"' << c.text << '"';
}

// Digits after the decimal separator count milliseconds and are not a fraction of a second: "8.5"
// is 8:00:00.005 and "8:30.250" is 250 ms past 8:30. With a marker, hour 12 is special: "12:00 AM"
// gives 0, while "12:30 PM" stays 12:30. Leading zeros are taken in any number shown here, so a
// long text is not refused for its length. English markers work in either case, before or after
// the time, and beside the regional ones.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTimeTextAccepts,
    ::testing::Values(AcceptCase{"HourOnly", "8", Locale::Default, ms(8, 0)},
                      AcceptCase{"ShortMinutes", "8:5", Locale::Default, ms(8, 5)},
                      AcceptCase{"LeadingZeros", "0008:0005", Locale::Default, ms(8, 5)},
                      AcceptCase{"ManyLeadingZeros", "00000000000000000000000008", Locale::Default, ms(8, 0)},
                      AcceptCase{"BlanksAroundEveryPart", " 8 : 05 : 00 ", Locale::Default, ms(8, 5)},
                      AcceptCase{"Normalised", "23:59:59", Locale::Default, ms(23, 59, 59)},
                      AcceptCase{"Midnight", "0:00:00", Locale::Default, 0},
                      AcceptCase{"PmAfterLowerCase", "8:05 pm", Locale::Default, ms(20, 5)},
                      AcceptCase{"PmBefore", "PM 8:05", Locale::Default, ms(20, 5)},
                      AcceptCase{"MarkerWithoutBlank", "8:05pM", Locale::Default, ms(20, 5)},
                      AcceptCase{"TwelveAmIsMidnight", "12:00 AM", Locale::Default, 0},
                      AcceptCase{"TwelvePmIsNoon", "12:30 PM", Locale::Default, ms(12, 30)},
                      AcceptCase{"OneAm", "am 1", Locale::Default, ms(1, 0)},
                      AcceptCase{"BlanksAroundMarkerBefore", "  AM  9  ", Locale::Default, ms(9, 0)},
                      AcceptCase{"MillisecondsAfterHour", "8.5", Locale::Default, ms(8, 0, 0, 5)},
                      AcceptCase{"MillisecondsAfterMinutes", "8:30.250", Locale::Default, ms(8, 30, 0, 250)},
                      AcceptCase{"MillisecondsAfterSeconds", "23:59:59.999", Locale::Default, ms(23, 59, 59, 999)},
                      AcceptCase{"BlanksAroundDecimal", "8:30 . 5 PM", Locale::Default, ms(20, 30, 0, 5)},
                      AcceptCase{"LocalePmBefore", "午後 3:00", Locale::Japanese, ms(15, 0)},
                      AcceptCase{"LocaleAmAfter", "3:00午前", Locale::Japanese, ms(3, 0)},
                      AcceptCase{"LocaleTwelveAm", "午前12:15", Locale::Japanese, ms(0, 15)},
                      AcceptCase{"EnglishMarkerBesideLocaleOnes", "8:00 pm", Locale::Japanese, ms(20, 0)},
                      AcceptCase{"EmptyDesignatorsLeaveEnglishOnes", "PM 8", Locale::NoDesignators, ms(20, 0)},
                      AcceptCase{"RegionalSeparators", "8.30.15,5", Locale::DotSeparator, ms(8, 30, 15, 5)},
                      AcceptCase{"MultiByteSeparator", "8：30", Locale::FullWidthColon, ms(8, 30)}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectCase {
    const char* name;
    std::string text;
    Locale locale;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const RejectCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseTimeTextRejects : public ::testing::TestWithParam<RejectCase> {};

// Both halves matter: the text must be refused, and the message must quote it unchanged, blanks
// and tabs included.
TEST_P(ParseTimeTextRejects, WithTheWholeTextInTheMessage)
{
    const auto& c = GetParam();
    try {
        ParseTimeText(c.text, regionalFor(c.locale));
        // FAIL() records the failure and returns from the test body; it throws nothing, so the
        // handler below sees just what the parser threw. An exception of another type passes that
        // handler and fails the test as well.
        FAIL() << '"' << c.text << "\" was accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()), "'" + c.text + "' は時刻ではありません");
    }
}

// Rows sit just past a limit where there is one: hour 24, minute 60, second 60 and 1000
// milliseconds. With a marker the hour must lie in 1 to 12, so both "0:00 PM" and "13:00 PM" are
// refused. Blanks are allowed around parts but a tab is not, and a blank cannot stand in for a
// separator. The huge hour exceeds a 64-bit integer and must be refused, not wrapped into range.
// The last row shows that a regional separator replaces the colon instead of adding to it.
INSTANTIATE_TEST_SUITE_P(Cases, ParseTimeTextRejects,
                         ::testing::Values(RejectCase{"Empty", "", Locale::Default},
                                           RejectCase{"OnlyBlanks", "   ", Locale::Default},
                                           RejectCase{"ZeroWithPm", "0:00 PM", Locale::Default},
                                           RejectCase{"ThirteenWithPm", "13:00 PM", Locale::Default},
                                           RejectCase{"HourTwentyFour", "24:00", Locale::Default},
                                           RejectCase{"MinuteSixty", "8:60", Locale::Default},
                                           RejectCase{"SecondSixty", "8:00:60", Locale::Default},
                                           RejectCase{"ThousandMilliseconds", "8.1000", Locale::Default},
                                           RejectCase{"SeparatorWithoutMinutes", "8:", Locale::Default},
                                           RejectCase{"DoubleSeparator", "8::00", Locale::Default},
                                           RejectCase{"DecimalWithoutDigits", "8.", Locale::Default},
                                           RejectCase{"FourNumbers", "8:00:00:00", Locale::Default},
                                           RejectCase{"ColonAfterMilliseconds", "8.5:00", Locale::Default},
                                           RejectCase{"TrailingLetter", "08:00:00x", Locale::Default},
                                           RejectCase{"TrailingTab", "08:00:00\t", Locale::Default},
                                           RejectCase{"LeadingTab", "\t08:00:00", Locale::Default},
                                           RejectCase{"BlankInsideNumbers", "8 00", Locale::Default},
                                           RejectCase{"MarkerOnly", "PM", Locale::Default},
                                           RejectCase{"MarkersOnBothSides", "AM 8 PM", Locale::Default},
                                           RejectCase{"TwoMarkersAfter", "8 AM PM", Locale::Default},
                                           RejectCase{"Sign", "-8", Locale::Default},
                                           RejectCase{"HugeHour", "99999999999999999999999999", Locale::Default},
                                           RejectCase{"LocaleMarkerOfAnotherLocale", "午後 3:00", Locale::Default},
                                           RejectCase{"DefaultSeparatorNotRegional", "8:30", Locale::DotSeparator}),
                         [](const auto& info) { return std::string(info.param.name); });

// A time typed with an input method left on: its full-width forms are its ASCII
// ones, and nothing more is taken than the ASCII text would be. A data file's
// time text keeps the stricter rule.
struct TypedCase {
    const char* name;
    std::string typed;
    Locale locale;
    // A negative mark is used because 0 already means midnight.
    long long expectedMs; // -1: refused
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const TypedCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParseTypedTimeText : public ::testing::TestWithParam<TypedCase> {};

// One body serves accepted and refused rows, chosen by the sign of expectedMs.
TEST_P(ParseTypedTimeText, ReadsFullWidthFormsAsAscii)
{
    const auto& c = GetParam();
    const RegionalSettings regional = regionalFor(c.locale);
    if (c.expectedMs < 0) {
        try {
            parseTypedTimeText(c.typed, regional);
            FAIL() << '"' << c.typed << "\" was accepted";
        } catch (const Failure& failure) {
            // The message must quote what was typed, not its ASCII form: for "２４：００" the
            // full-width digits have to appear in it.
            EXPECT_EQ(std::string(failure.what()), "'" + c.typed + "' は時刻ではありません");
        }
        // Without this return a refused row would go on to the parse below, whose exception
        // nothing here catches.
        return;
    }
    EXPECT_EQ(millisecondsOfDay(parseTypedTimeText(c.typed, regional)), c.expectedMs) << '"' << c.typed << '"';
}

// The widened reading changes character forms and no rule: "２４：００" is still out of range and "－８"
// still has a sign. The ideographic space counts as a blank, but the ideographic full stop is no
// decimal separator. When the regional separator is itself full-width, both "8:30" and "８：３０" must
// be read, so narrowing the typed text alone would not be enough. Kanji markers such as "午後" keep
// working beside full-width digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseTypedTimeText,
    ::testing::Values(TypedCase{"Ascii", "8:5", Locale::Default, ms(8, 5)},
                      TypedCase{"FullWidthDigitsAndColon", "１３：４５", Locale::Default, ms(13, 45)},
                      TypedCase{"FullWidthSeconds", "２３：５９：５９", Locale::Default, ms(23, 59, 59)},
                      TypedCase{"Mixed", "8：３0", Locale::Default, ms(8, 30)},
                      TypedCase{"IdeographicSpaces", "　８　：　０５　", Locale::Default, ms(8, 5)},
                      TypedCase{"FullWidthDecimal", "８．５", Locale::Default, ms(8, 0, 0, 5)},
                      TypedCase{"FullWidthPm", "８：０５　ｐｍ", Locale::Default, ms(20, 5)},
                      TypedCase{"FullWidthPmBefore", "ＰＭ８", Locale::Default, ms(20, 0)},
                      TypedCase{"LocaleMarkerBeside", "午後３：００", Locale::Japanese, ms(15, 0)},
                      TypedCase{"FullWidthRegionalSeparator", "８：３０", Locale::FullWidthColon, ms(8, 30)},
                      TypedCase{"AsciiForAFullWidthRegionalSeparator", "8:30", Locale::FullWidthColon, ms(8, 30)},
                      TypedCase{"OtherRegionalSeparators", "８．３０，５", Locale::DotSeparator, ms(8, 30, 0, 5)},
                      TypedCase{"StillInRange", "２４：００", Locale::Default, -1},
                      TypedCase{"StillNoSign", "－８", Locale::Default, -1},
                      TypedCase{"KanaIsNoDigit", "はち", Locale::Default, -1},
                      TypedCase{"IdeographicFullStopIsNoDecimal", "８。５", Locale::Default, -1},
                      TypedCase{"Empty", "", Locale::Default, -1}),
    [](const auto& info) { return std::string(info.param.name); });

// Guards the border between the two parsers: if ParseTimeText began to narrow its input, these
// texts would be accepted. They cover a text that is full-width throughout, one with just the
// colon so, and one with a leading ideographic space.
TEST(ParseTimeText, ADataFileKeepsItsRuleForFullWidthForms)
{
    for (const std::string text : {"１３：４５", "8：30", "　8:30"}) {
        EXPECT_THROW(ParseTimeText(text, RegionalSettings{}), Failure) << text;
    }
}

struct FormatCase {
    const char* name;
    // A fraction of a day instead of milliseconds, because two rows need values that lie between
    // whole milliseconds.
    double timeOfDay;
    Locale locale;
    std::string expected;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

class FormatTimeTextTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTimeTextTest, WritesHhMmSs)
{
    EXPECT_EQ(FormatTimeText(GetParam().timeOfDay, regionalFor(GetParam().locale)), GetParam().expected);
}

// The value is rounded to the nearest millisecond first, and then the milliseconds are cut off.
// 8:00:59.999 plus 0.6 ms rounds to 8:01:00.000 and gives "08:01:00", where cutting at once would
// give "08:00:59". 23:59:59.999 stays "23:59:59", as no rounding to the second takes place. A
// value 0.3 ms short of a full day rounds up to 24:00 and must wrap to "00:00:00".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTimeTextTest,
    ::testing::Values(FormatCase{"Midnight", 0.0, Locale::Default, "00:00:00"},
                      FormatCase{"Morning", dayFraction(ms(8, 5)), Locale::Default, "08:05:00"},
                      FormatCase{"Evening", dayFraction(ms(20, 5, 9)), Locale::Default, "20:05:09"},
                      FormatCase{"MillisecondsDropped", dayFraction(ms(23, 59, 59, 999)), Locale::Default, "23:59:59"},
                      FormatCase{"RoundedToTheMillisecondFirst", dayFraction(ms(8, 0, 59, 999)) + 0.6 / 86400000.0,
                                 Locale::Default, "08:01:00"},
                      FormatCase{"RoundingPastTheDayIsMidnight", 1.0 - 0.3 / 86400000.0, Locale::Default, "00:00:00"},
                      FormatCase{"RegionalSeparator", dayFraction(ms(8, 5, 7)), Locale::DotSeparator, "08.05.07"},
                      FormatCase{"TwelveHourSettingsIgnored", dayFraction(ms(17, 30)), Locale::JapaneseMarkBefore,
                                 "17:30:00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FormatTimeTextRoundTrip, EveryNormalisedTextParsesBackToItsSecond)
{
    const RegionalSettings regional;
    // A step of 7 keeps the loop short, yet it visits every minute of the day and every value of
    // the seconds field, because 7 shares no factor with 60.
    for (long long second = 0; second < 86400; second += 7) {
        // The added 999 ms make the loop prove the cut as well: the text must lead back to the
        // start of the same second, never to the next one.
        const double value = dayFraction(second * 1000 + 999);
        const std::string text = FormatTimeText(value, regional);
        // ASSERT stops at the first mismatch, so one broken rule does not report thousands of
        // times.
        ASSERT_EQ(millisecondsOfDay(ParseTimeText(text, regional)), second * 1000) << text;
    }
}

struct TimeOfDayCase {
    const char* name;
    // Full settings instead of a Locale, since these rows combine clock type, leading zero and
    // designator position freely.
    RegionalSettings regional;
    long long milliseconds;
    std::string expected;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const TimeOfDayCase& c, std::ostream* os)
{
    *os << c.name;
}

// Sets every field that shapes a twelve-hour text except the separator, so a row does not depend
// on defaults for the rest.
RegionalSettings twelveHour(bool leadingZero, bool markBefore, std::string am = "AM", std::string pm = "PM")
{
    RegionalSettings r;
    r.twelveHour = true;
    r.hourLeadingZero = leadingZero;
    r.designatorBeforeTime = markBefore;
    r.amDesignator = std::move(am);
    r.pmDesignator = std::move(pm);
    return r;
}

// Leaves twelveHour at its default; the rows built with it, such as 17:30 giving "17:30:00", hold
// just as long as that default is the 24-hour clock.
RegionalSettings twentyFourHour(bool leadingZero, std::string separator = ":")
{
    RegionalSettings r;
    r.hourLeadingZero = leadingZero;
    r.timeSeparator = std::move(separator);
    return r;
}

class FormatTimeOfDayTest : public ::testing::TestWithParam<TimeOfDayCase> {};

TEST_P(FormatTimeOfDayTest, FollowsTheLongTimePattern)
{
    EXPECT_EQ(formatTimeOfDay(dayFraction(GetParam().milliseconds), GetParam().regional), GetParam().expected);
}

// On the twelve-hour clock hour 0 and hour 12 both show as 12, told apart by the designator, and
// 13:05:07 becomes "1:05:07 PM". The leading zero setting touches the hour alone; minutes and
// seconds have two digits either way. One blank joins the designator to the time on whichever side
// it stands, and an empty designator must leave no stray blank behind.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTimeOfDayTest,
    ::testing::Values(
        TimeOfDayCase{"JapaneseDefaultMorning", twentyFourHour(false), ms(9, 5, 7), "9:05:07"},
        TimeOfDayCase{"JapaneseDefaultEvening", twentyFourHour(false), ms(17, 30), "17:30:00"},
        TimeOfDayCase{"MidnightWithoutLeadingZero", twentyFourHour(false), 0, "0:00:00"},
        TimeOfDayCase{"LeadingZero", twentyFourHour(true), ms(9, 5, 7), "09:05:07"},
        TimeOfDayCase{"MillisecondsNotShown", twentyFourHour(true), ms(23, 59, 59, 999), "23:59:59"},
        TimeOfDayCase{"RegionalSeparator", twentyFourHour(false, "."), ms(9, 5, 7), "9.05.07"},
        TimeOfDayCase{"MidnightIsTwelveAm", twelveHour(false, false), 0, "12:00:00 AM"},
        TimeOfDayCase{"LastMorningSecond", twelveHour(false, false), ms(11, 59, 59), "11:59:59 AM"},
        TimeOfDayCase{"NoonIsTwelvePm", twelveHour(false, false), ms(12, 0), "12:00:00 PM"},
        TimeOfDayCase{"AfternoonHour", twelveHour(false, false), ms(13, 5, 7), "1:05:07 PM"},
        TimeOfDayCase{"TwelveHourLeadingZero", twelveHour(true, false), ms(21, 0, 1), "09:00:01 PM"},
        TimeOfDayCase{"DesignatorBefore", twelveHour(false, true, "午前", "午後"), ms(17, 30), "午後 5:30:00"},
        TimeOfDayCase{"DesignatorBeforeLeadingZero", twelveHour(true, true, "午前", "午後"), ms(9, 5, 7),
                      "午前 09:05:07"},
        TimeOfDayCase{"EmptyDesignatorAddsNoBlank", twelveHour(false, false, "", ""), ms(17, 30), "5:30:00"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kronalo::test
