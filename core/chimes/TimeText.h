// SPDX-License-Identifier: GPL-3.0-or-later
// Time texts: what a user types or a data file holds as the time of a chime.
#pragma once

#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace kronalo {

// The rejection text; %s stands for the whole rejected text.
inline constexpr const char* kNotATimeMessage = "'%s' は時刻ではありません";

// Reads "[AM|PM] h[:m[:s]][.ms] [AM|PM]" with spaces allowed around every part.
// Returns the time of day as a fraction of a day, (h*3600000+m*60000+s*1000+ms)/86400000.
// Throws Failure with kNotATimeMessage for anything else.
double ParseTimeText(std::string_view text, const RegionalSettings& regional);

// A time the user typed: full-width forms read as their ASCII forms, in the
// text and in the regional separators and designators alike, so "１３：４５"
// typed with an input method left on is 13:45. Throws as ParseTimeText does,
// naming the text as typed. A data file's time texts are read by ParseTimeText.
double parseTypedTimeText(std::string_view typed, const RegionalSettings& regional);

// "hh:mm:ss" (24-hour, regional separator); milliseconds are dropped, not rounded up.
std::string FormatTimeText(double timeOfDay, const RegionalSettings& regional);

// A time of day in the user's long time pattern, as the caption clock shows it.
std::string formatTimeOfDay(double timeOfDay, const RegionalSettings& regional);

// Milliseconds since midnight, the time of day taken to the nearest millisecond.
long long millisecondsOfDay(double timeOfDay);

} // namespace kronalo
