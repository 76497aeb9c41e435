// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Failure.h"

namespace kronalo {

// Fills a message by plain substitution, so a "%" in the argument is never interpreted; a pattern
// without "%s" drops it.
std::string formatMessage(const std::string& pattern, const std::string& argument)
{
    std::string text = pattern;
    if (auto at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

Failure::Failure(const std::string& pattern, const std::string& quoted)
    : std::runtime_error(formatMessage(pattern, quoted))
    , m_pattern{pattern}
    , m_quoted{quoted}
{
}

std::string reportText(const std::string& failureText)
{
    // back() needs a non-empty string; an empty text becomes ".".
    if (!failureText.empty()) {
        // Unsigned, because where char is signed a final UTF-8 byte such as 0x93 would be negative
        // and lose the full stop.
        const auto last = static_cast<unsigned char>(failureText.back());
        if (last <= '.')
            return failureText;
    }
    return failureText + ".";
}

} // namespace kronalo
