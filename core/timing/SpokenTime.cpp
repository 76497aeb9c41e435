// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/SpokenTime.h"

#include <array>
#include <cstddef>

namespace kronalo {

namespace {

// The two kinds of time the windows draw, as runs of digits each followed by a
// separator ('\0': none). Matched by hand: std::regex, for two fixed patterns,
// cost some 400 KiB of resident memory at start-up (its compiler and the C++
// locale it sets up), since the main window's name is spoken from the first tick.
struct Digits {
    std::size_t fewest;
    std::size_t most;
    char then;
};
constexpr std::size_t kUnbounded = static_cast<std::size_t>(-1);
constexpr std::array<Digits, 4> kElapsed{{{1, kUnbounded, ':'}, {2, 2, '\''}, {2, 2, '"'}, {2, 2, '\0'}}};
constexpr std::array<Digits, 3> kClock{{{1, 2, ':'}, {2, 2, ':'}, {2, 2, '\0'}}};

template<std::size_t N>
using Fields = std::array<std::string_view, N>;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The pattern's digit runs if the text holds it at `at`, and where the match ends.
// Each run takes as many digits as it may: a shorter one would be followed by a
// digit, never by its separator, so nothing is gained by trying it.
template<std::size_t N>
bool matchAt(std::string_view text, std::size_t at, const std::array<Digits, N>& pattern, Fields<N>& fields,
             std::size_t& end)
{
    std::size_t i = at;
    for (std::size_t f = 0; f < N; ++f) {
        const std::size_t first = i;
        while (i < text.size() && i - first < pattern[f].most && isDigit(text[i]))
            ++i;
        if (i - first < pattern[f].fewest)
            return false;
        fields[f] = text.substr(first, i - first);
        if (pattern[f].then != '\0') {
            if (i == text.size() || text[i] != pattern[f].then)
                return false;
            ++i;
        }
    }
    end = i;
    return true;
}

// Replaces every match of the pattern, from the left, with what `words` makes of it.
template<std::size_t N, typename Words>
std::string replaceAll(std::string_view text, const std::array<Digits, N>& pattern, Words words)
{
    std::string out;
    Fields<N> fields;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t end = 0;
        if (matchAt(text, i, pattern, fields, end)) {
            out += words(fields);
            i = end;
        } else {
            out += text[i++];
        }
    }
    return out;
}

int value(std::string_view digits)
{
    return std::stoi(std::string(digits));
}

std::string number(std::string_view digits)
{
    return std::to_string(value(digits));
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Folds ASCII letters only, so UTF-8 bytes compare exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(prefix[i]))
            return false;
    }
    return true;
}

} // namespace

std::string spokenTimes(std::string_view text)
{
    std::string out = replaceAll(text, kElapsed, [](const Fields<4>& m) {
        const bool hours = value(m[0]) > 0;
        std::string words;
        if (hours)
            words += number(m[0]) + "時間";
        if (hours || value(m[1]) > 0)
            words += number(m[1]) + "分";
        return words + number(m[2]) + "秒" + std::string(m[3]);
    });
    out = replaceAll(out, kClock, [](const Fields<3>& m) {
        return number(m[0]) + "時" + number(m[1]) + "分" + number(m[2]) + "秒";
    });
    if (out.starts_with("Alarm:"))
        return "アラーム " + out.substr(6);
    if (out.size() == 8 && startsWithNoCase(out, "Chime:No"))
        return "チャイムなし";
    if (startsWithNoCase(out, "Chime:"))
        return "チャイム " + out.substr(6);
    return out;
}

} // namespace kronalo
