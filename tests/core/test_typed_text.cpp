// SPDX-License-Identifier: GPL-3.0-or-later
// What a user types: full-width forms of ASCII read as ASCII, every other byte kept.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "core/TypedText.h"

namespace kronalo::test {
namespace {

struct NarrowCase {
    const char* name;
    std::string typed;
    std::string expected;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const NarrowCase& c, std::ostream* os)
{
    *os << c.name;
}

class NarrowWidthTest : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowWidthTest, GivesTheAsciiForms)
{
    EXPECT_EQ(narrowWidth(GetParam().typed), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowWidthTest,
    ::testing::Values(NarrowCase{"Ascii", "13:45 pm", "13:45 pm"},
                      NarrowCase{"DigitsAndColon", "\xEF\xBC\x91\xEF\xBC\x93\xEF\xBC\x9A\xEF\xBC\x94\xEF\xBC\x95",
                                 "13:45"},
                      NarrowCase{"FirstOfTheBlock", "\xEF\xBC\x81", "!"}, // U+FF01
                      NarrowCase{"LastOfTheBlock", "\xEF\xBD\x9E", "~"},  // U+FF5E
                      NarrowCase{"SecondRowStart", "\xEF\xBD\x80", "`"},  // U+FF40
                      NarrowCase{"SignsAndLetters", "＋－．ＡＭｐｍ", "+-.AMpm"},
                      NarrowCase{"IdeographicSpace", "８\xE3\x80\x80時", "8 時"},
                      // Beside the block: U+FF00, U+FF5F and half-width katakana stay.
                      NarrowCase{"BeforeTheBlock", "\xEF\xBC\x80", "\xEF\xBC\x80"},
                      NarrowCase{"AfterTheBlock", "\xEF\xBD\x9F", "\xEF\xBD\x9F"},
                      NarrowCase{"HalfWidthKatakana", "ﾃﾞｰﾀ", "ﾃﾞｰﾀ"},
                      NarrowCase{"KanaAndPunctuation", "とけい。ー", "とけい。ー"},
                      NarrowCase{"CutSequenceAtTheEnd", std::string("1\xEF\xBC", 3), std::string("1\xEF\xBC", 3)},
                      NarrowCase{"NotUtf8", "\x82\x50\x82\x52", "\x82\x50\x82\x52"}, // Shift-JIS １３
                      NarrowCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kronalo::test
