// SPDX-License-Identifier: GPL-3.0-or-later
// Integers in the settings file are typed by hand. Every text is read exactly as
// a second, independent reading of the same rule (built on std::from_chars) reads
// it, and every value the program writes reads back as itself.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/IntegerRule.h"

using namespace kronalo;

namespace {

// Each fuzz input is taken whole as one integer text and read twice, by parseIntegerText and by
// reference, which must agree on the value or on the rejection. An accepted value is then printed
// with std::to_string and must parse back to itself. Any disagreement ends in abort, which the
// fuzzer reports as a crash and which, unlike assert, also works in builds with NDEBUG.
void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Empty text fails, which rejects a bare "$" or a lone sign. This runs before from_chars, which
// would stop at the first bad character and read "12a" as 12.
bool allOf(std::string_view text, bool (*digit)(char))
{
    for (char c : text) {
        if (!digit(c))
            return false;
    }
    return !text.empty();
}

bool isDecimal(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::optional<std::int32_t> reference(std::string_view text)
{
    // Declared outside the block because text goes on viewing its characters.
    std::string rewritten;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        rewritten = "$" + std::string(text.substr(2));
        text = rewritten;
    }
    // All-blank text gives npos, so min limits the cut to the text's length.
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));

    std::size_t prefix = 0;
    if (text.starts_with("0x") || text.starts_with("0X"))
        prefix = 2;
    else if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X'))
        prefix = 1;
    if (prefix > 0) {
        const std::string_view hex = text.substr(prefix);
        std::uint64_t value = 0;
        if (!allOf(hex, isHex))
            return std::nullopt;
        const auto result = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
        // Hex fills all 32 bits: "$FFFFFFFF" is accepted and becomes -1.
        if (result.ec != std::errc() || value > 0xFFFFFFFFu)
            return std::nullopt;
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }

    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+'))
        text.remove_prefix(1);
    std::uint64_t magnitude = 0;
    if (!allOf(text, isDecimal))
        return std::nullopt;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // The negative side reaches one further, so "-2147483648" passes and "2147483648" does not.
    // Negating in 64 bits keeps that case from overflowing.
    if (result.ec != std::errc() || magnitude > (negative ? 2147483648u : 2147483647u))
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude)
                                              : static_cast<std::int64_t>(magnitude));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> value = parseIntegerText(text);
    check(value == reference(text));
    if (value)
        check(parseIntegerText(std::to_string(*value)) == value);
    return 0;
}
