// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chimes/TimeText.h"

#include <cmath>
#include <cstdint>

#include "core/Failure.h"
#include "core/TypedText.h"

namespace kronalo {

namespace {

// Converts time texts to fractions of a day and back. Both parsers run a TimeTextReader, one
// left-to-right pass over the text that yields whole milliseconds or -1, and turn -1 into a
// Failure; the typed variant narrows the text and the settings first. Both formatters go the other
// way through millisecondsOfDay and then cut to whole seconds, so reading and showing share the
// same integer scale. No state is kept between calls.
constexpr long long kMsPerDay = 86400000;

// The first character of a UTF-8 setting, or the fallback when it is empty.
std::string_view firstCharacter(const std::string& setting, std::string_view fallback)
{
    if (setting.empty())
        return fallback;
    // Without the cast a signed char would make bytes from 0x80 up negative, and every multi-byte
    // separator would be cut to one byte. A lead byte of 0xE3 gives length 3.
    const auto lead = static_cast<unsigned char>(setting.front());
    std::size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    // The result is a view into the setting, so the setting must outlive it. substr stops at the
    // end of the string, so a sequence cut short is not read past.
    return std::string_view(setting).substr(0, length);
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    // An empty prefix must not match: a locale without designators would otherwise have every text
    // read as AM.
    if (prefix.empty() || text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (asciiLower(text[i]) != asciiLower(prefix[i]))
            return false;
    }
    return true;
}

enum class Marker { None, Am, Pm };

// Holds a view of the text and a reference to the settings, so both must outlive the reader. m_pos
// only moves forward, so an object is good for one read().
class TimeTextReader {
public:
    TimeTextReader(std::string_view text, const RegionalSettings& regional)
        : m_text(text)
        , m_regional(regional)
        , m_timeSeparator(firstCharacter(regional.timeSeparator, ":"))
        , m_decimalSeparator(firstCharacter(regional.decimalSeparator, "."))
    {
    }

    // The milliseconds since midnight, or -1 when the text is not a time.
    long long read()
    {
        skipBlanks();
        Marker marker = readMarker();
        skipBlanks();
        long long hour = 0;
        long long minute = 0;
        long long second = 0;
        long long ms = 0;
        // The hour is the one required part: an empty text, blanks or a marker alone end here.
        if (!readNumber(hour))
            return -1;
        skipBlanks();
        if (take(m_timeSeparator)) {
            skipBlanks();
            if (!readNumber(minute))
                return -1;
            skipBlanks();
            if (take(m_timeSeparator)) {
                skipBlanks();
                if (!readNumber(second))
                    return -1;
                skipBlanks();
            }
        }
        // The digits count milliseconds and are no decimal fraction: "1:02.5" is hour 1, minute 2
        // and 5 ms, so 3720005. Minutes and seconds may be absent before it.
        if (take(m_decimalSeparator)) {
            skipBlanks();
            if (!readNumber(ms))
                return -1;
            skipBlanks();
        }
        // A trailing marker is looked for only when none came first, so "AM 1:00 PM" leaves "PM"
        // unread and fails the end check below.
        if (marker == Marker::None) {
            marker = readMarker();
            skipBlanks();
        }
        if (m_pos != m_text.size())
            return -1;

        if (minute > 59 || second > 59 || ms > 999)
            return -1;
        if (marker == Marker::None) {
            if (hour > 23)
                return -1;
        } else {
            // With a marker the hour runs from 1 to 12, so "0:30 AM" and "13:00 PM" are rejected.
            // "12:30 AM" becomes hour 0, or 1800000 ms, while 12 PM stays 12.
            if (hour < 1 || hour > 12)
                return -1;
            if (marker == Marker::Am && hour == 12)
                hour = 0;
            else if (marker == Marker::Pm && hour != 12)
                hour += 12;
        }
        // At most 86399999, for 23:59:59.999, and never negative, so -1 is free to mean failure.
        return ((hour * 60 + minute) * 60 + second) * 1000 + ms;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos] == ' ')
            ++m_pos;
    }

    // An empty token would match everywhere; the fallbacks given to firstCharacter rule that out.
    bool take(std::string_view token)
    {
        if (m_text.substr(m_pos).starts_with(token)) {
            m_pos += token.size();
            return true;
        }
        return false;
    }

    Marker readMarker()
    {
        const std::string_view rest = m_text.substr(m_pos);
        const std::pair<std::string_view, Marker> candidates[] = {
            {m_regional.amDesignator, Marker::Am},
            {"AM", Marker::Am},
            {m_regional.pmDesignator, Marker::Pm},
            {"PM", Marker::Pm},
        };
        // The regional designators and the plain AM and PM are all accepted, and the first match
        // wins. No blank is needed after a marker, so "AM1:00" reads as well.
        for (const auto& [designator, marker] : candidates) {
            if (startsWithNoCase(rest, designator)) {
                m_pos += designator.size();
                return marker;
            }
        }
        return Marker::None;
    }

    // Any count of digits: a value past every range is kept just past it, so
    // "0008" reads as 8 and a long digit string is simply out of range.
    bool readNumber(long long& value)
    {
        const std::size_t start = m_pos;
        value = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            value = value * 10 + (m_text[m_pos] - '0');
            // Clamping after each digit keeps the next step at 10000009 or below, so no number of
            // digits can overflow.
            if (value > 1000000)
                value = 1000000;
            ++m_pos;
        }
        return m_pos > start;
    }

    std::string_view m_text;
    const RegionalSettings& m_regional;
    std::string_view m_timeSeparator;
    std::string_view m_decimalSeparator;
    std::size_t m_pos = 0;
};

// Right for 0 to 99 only: the tens digit is taken modulo 10, so 100 would give "00".
std::string twoDigits(long long n)
{
    return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

} // namespace

double ParseTimeText(std::string_view text, const RegionalSettings& regional)
{
    const long long ms = TimeTextReader(text, regional).read();
    if (ms < 0)
        throw Failure(kNotATimeMessage, std::string(text));
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

double parseTypedTimeText(std::string_view typed, const RegionalSettings& regional)
{
    // Works on a copy, since the settings belong to the caller. A full-width separator left in
    // them would no longer match the narrowed text.
    RegionalSettings narrow = regional;
    for (std::string* setting :
         {&narrow.timeSeparator, &narrow.decimalSeparator, &narrow.amDesignator, &narrow.pmDesignator})
        *setting = narrowWidth(*setting);
    // The reader only views the narrowed text, so it is created and used up within this one
    // expression.
    const long long ms = TimeTextReader(narrowWidth(typed), narrow).read();
    if (ms < 0)
        throw Failure(kNotATimeMessage, std::string(typed));
    return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

long long millisecondsOfDay(double timeOfDay)
{
    // NaN and infinities have no fraction of a day to round, so they count as midnight.
    if (!std::isfinite(timeOfDay))
        return 0;
    // floor, unlike truncation, keeps the fraction from 0 up for negative values too: -0.25 gives
    // 0.75, which is 18:00.
    const double fraction = timeOfDay - std::floor(timeOfDay);
    const long long ms = std::llround(fraction * static_cast<double>(kMsPerDay));
    // 23:59:59.9996 rounds to the next midnight, which is 00:00:00.
    return ms % kMsPerDay;
}

std::string FormatTimeText(double timeOfDay, const RegionalSettings& regional)
{
    // The fraction is rounded to milliseconds before the cut to seconds. A parsed time can sit a
    // hair below its exact value, and cutting it directly could show the second before.
    const long long seconds = millisecondsOfDay(timeOfDay) / 1000;
    const std::string_view separator = firstCharacter(regional.timeSeparator, ":");
    std::string text = twoDigits(seconds / 3600);
    text += separator;
    text += twoDigits(seconds / 60 % 60);
    text += separator;
    text += twoDigits(seconds % 60);
    return text;
}

std::string formatTimeOfDay(double timeOfDay, const RegionalSettings& regional)
{
    const long long seconds = millisecondsOfDay(timeOfDay) / 1000;
    const long long hour24 = seconds / 3600;
    long long hour = hour24;
    if (regional.twelveHour) {
        hour = hour24 % 12;
        // Hours 0 and 12 both leave 0 and are shown as 12; 13 becomes 1.
        if (hour == 0)
            hour = 12;
    }
    const std::string_view separator = firstCharacter(regional.timeSeparator, ":");
    std::string text = regional.hourLeadingZero ? twoDigits(hour) : std::to_string(hour);
    text += separator;
    text += twoDigits(seconds / 60 % 60);
    text += separator;
    text += twoDigits(seconds % 60);
    if (!regional.twelveHour)
        return text;

    // Chosen by the 24-hour value, because hour has already been folded to 1 to 12.
    const std::string& designator = hour24 < 12 ? regional.amDesignator : regional.pmDesignator;
    // No stray space when the locale has no designator.
    if (designator.empty())
        return text;
    return regional.designatorBeforeTime ? designator + " " + text : text + " " + designator;
}

} // namespace kronalo
