// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/SpokenTime.h"

#include <regex>

namespace kronalo {

namespace {

// Replaces every match of the pattern with what `words` makes of it.
template<typename Words>
std::string replaceAll(const std::string& text, const std::regex& pattern, Words words)
{
    std::string out;
    auto last = text.cbegin();
    // Each round copies the text since the previous match and then the replacement, so unmatched
    // bytes pass through unchanged.
    for (std::sregex_iterator it(text.cbegin(), text.cend(), pattern), end; it != end; ++it) {
        out.append(last, (*it)[0].first);
        out += words(*it);
        last = (*it)[0].second;
    }
    // The tail after the last match, or the whole text when nothing matched.
    out.append(last, text.cend());
    return out;
}

std::string number(const std::ssub_match& digits)
{
    // Going through an integer drops leading zeros: "07" is read as "7".
    return std::to_string(std::stoi(digits.str()));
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
    static const std::regex elapsed(R"((\d+):(\d\d)'(\d\d)\"(\d\d))");
    static const std::regex clock(R"((\d{1,2}):(\d\d):(\d\d))");
    std::string out = replaceAll(std::string(text), elapsed, [](const std::smatch& m) {
        const bool hours = std::stoi(m[1].str()) > 0;
        std::string words;
        if (hours)
            words += number(m[1]) + "時間";
        // Once hours are spoken, zero minutes are too: 01:00'05"20 gives 1時間0分5秒20, while
        // 00:00'05"20 gives 5秒20.
        if (hours || std::stoi(m[2].str()) > 0)
            words += number(m[2]) + "分";
        // The hundredths skip number() to keep their leading zero: "05" stays "05".
        return words + number(m[3]) + "秒" + m[4].str();
    });
    out = replaceAll(out, clock, [](const std::smatch& m) {
        return number(m[1]) + "時" + number(m[2]) + "分" + number(m[3]) + "秒";
    });
    if (out.starts_with("Alarm:"))
        return "アラーム " + out.substr(6);
    // Must come before the general prefix test, which would leave "No" in the spoken text. The
    // size check makes this a whole-text match.
    if (out.size() == 8 && startsWithNoCase(out, "Chime:No"))
        return "チャイムなし";
    if (startsWithNoCase(out, "Chime:"))
        return "チャイム " + out.substr(6);
    return out;
}

} // namespace kronalo
