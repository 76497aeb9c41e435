// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/timing/FormatElapsed.h"

namespace kronalo {

namespace {

// At least two digits; more are written in full (hours reach 1193).
char* putNumber(char* out, std::uint32_t value)
{
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (n < 2)
        digits[n++] = '0';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

} // namespace

std::size_t formatElapsedTo(std::uint32_t ms, char* out)
{
    char* p = out;
    p = putNumber(p, ms / 3600000u);
    *p++ = ':';
    p = putNumber(p, (ms % 3600000u) / 60000u);
    *p++ = '\'';
    p = putNumber(p, (ms % 60000u) / 1000u);
    *p++ = '"';
    p = putNumber(p, (ms % 1000u) / 10u); // truncated, never rounded
    return static_cast<std::size_t>(p - out);
}

std::string FormatElapsed(std::uint32_t ms)
{
    char buffer[16];
    return std::string(buffer, formatElapsedTo(ms, buffer));
}

} // namespace kronalo
