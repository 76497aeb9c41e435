// SPDX-License-Identifier: GPL-3.0-or-later
// How integers are read from the settings file, and where the settings file lives.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "core/settings/IntegerRule.h"
#include "core/settings/PathRule.h"

namespace kronalo::test {
namespace {

// Checks two small rules with tables of named cases: how a text becomes a 32-bit integer, and how
// a file name gets a new extension. Each table row becomes a test of its own, named after its
// first field, which compares the function's result with the expected one. Nothing is shared
// between rows, so a new case needs no more than a new row with a unique name.
struct IntegerCase {
    const char* name;
    std::string text;
    std::optional<std::int32_t> expected; // nullopt: the text breaks the rule
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const IntegerCase& c, std::ostream* os)
{
    *os << c.name;
}

class IntegerRuleTest : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(IntegerRuleTest, ReadsOrRejects)
{
    // The text is repeated in quotes on failure, since cases such as trailing blanks or an empty
    // text could not be told apart otherwise.
    EXPECT_EQ(parseIntegerText(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Hex digits give a bit pattern and decimal digits a signed value. So $80000000 is accepted as the
// minimum, while decimal 2147483648 is refused as one above the maximum. Leading zeros do not
// count towards the width: eleven hex digits ending in FF are still 255. Spaces may lead but not
// follow, a tab is refused anywhere, a sign and a hex prefix exclude each other, and a prefix or
// sign needs digits after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerRuleTest,
    ::testing::Values(
        IntegerCase{"Decimal", "100", 100}, IntegerCase{"LeadingSpaces", "   100", 100},
        IntegerCase{"PlusSign", "+7", 7}, IntegerCase{"NegativeCountdown", "-5", -5},
        IntegerCase{"LeadingZeros", "000000000000042", 42}, IntegerCase{"LowerZeroXPrefix", "0x64", 100},
        IntegerCase{"UpperZeroXPrefix", "0X64", 100}, IntegerCase{"DollarPrefix", "$64", 100},
        IntegerCase{"BareXPrefix", "x64", 100}, IntegerCase{"BareUpperXPrefix", "X64", 100},
        IntegerCase{"HexEitherCase", "$aBcD", 0xABCD}, IntegerCase{"SpacesThenZeroX", "  0x64", 100},
        IntegerCase{"ZeroXZeroIsFalse", "0x0", 0}, IntegerCase{"AllOnesPatternIsMinusOne", "$FFFFFFFF", -1},
        IntegerCase{"HighBitPatternIsMinimum", "$80000000", INT32_MIN},
        IntegerCase{"HexWithManyLeadingZeros", "$000000000FF", 255},
        IntegerCase{"SystemColourReadsBack", "-2147483633", -2147483633},
        IntegerCase{"Minimum", "-2147483648", INT32_MIN}, IntegerCase{"Maximum", "2147483647", INT32_MAX},
        IntegerCase{"MiniTwoIsTrue", "2", 2}, IntegerCase{"OneAboveMaximum", "2147483648", std::nullopt},
        IntegerCase{"OneBelowMinimum", "-2147483649", std::nullopt},
        IntegerCase{"HugeDecimal", "99999999999999999999999", std::nullopt},
        IntegerCase{"HexNeedsMoreThan32Bits", "$100000000", std::nullopt}, IntegerCase{"Exponent", "1e2", std::nullopt},
        IntegerCase{"TrailingUnit", "100px", std::nullopt}, IntegerCase{"TrailingSpace", "100 ", std::nullopt},
        IntegerCase{"Word", "yes", std::nullopt}, IntegerCase{"Empty", "", std::nullopt},
        IntegerCase{"OnlySpaces", "   ", std::nullopt}, IntegerCase{"SignWithoutDigits", "-", std::nullopt},
        IntegerCase{"PrefixWithoutDigits", "$", std::nullopt}, IntegerCase{"ZeroXWithoutDigits", "0x", std::nullopt},
        IntegerCase{"SignBeforeHexPrefix", "-$10", std::nullopt},
        IntegerCase{"SignAfterHexPrefix", "$-10", std::nullopt}, IntegerCase{"NonHexDigit", "$1G", std::nullopt},
        IntegerCase{"TabIsNotABlank", "\t100", std::nullopt}, IntegerCase{"SpaceAfterSign", "- 5", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathCase {
    const char* name;
    std::string path;
    // Given with its dot, since the text is put in as it stands.
    std::string ext;
    std::string expected;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name;
}

class PathRuleTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathRuleTest, ReplacesOrAppendsTheExtension)
{
    // Both arguments are plain text and the result is compared as text, so none of these paths has
    // to exist on the machine running the tests.
    EXPECT_EQ(replaceExtension(GetParam().path, GetParam().ext), GetParam().expected);
}

// The extension starts at the last dot of the last path component. A dot in a folder does not
// count, or /home/a.b/kronalo would be cut to /home/a.ini. Of several dots in the name the last
// one is used, so kronalo.1.2 keeps its .1 part. A trailing dot counts as an empty extension and
// is replaced, which avoids a double dot.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathRuleTest,
    ::testing::Values(PathCase{"NoExtensionAppends", "/opt/kronalo/kronalo", ".ini", "/opt/kronalo/kronalo.ini"},
                      PathCase{"ExtensionReplaced", "/opt/kronalo/kronalo.bin", ".dat", "/opt/kronalo/kronalo.dat"},
                      PathCase{"OnlyTheLastDotCounts", "/opt/kronalo.1.2", ".ini", "/opt/kronalo.1.ini"},
                      PathCase{"DotInFolderIsNoExtension", "/home/a.b/kronalo", ".ini", "/home/a.b/kronalo.ini"},
                      PathCase{"RelativeName", "kronalo.exe", ".ini", "kronalo.ini"},
                      PathCase{"TrailingDot", "/opt/kronalo.", ".ini", "/opt/kronalo.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kronalo::test
