// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>

namespace kronalo {

// A failure that reaches the standard error report. Its text is the program's
// own message, UTF-8, shown as it stands (plus a final full stop).
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& text) : std::runtime_error(text) {}
    // A message whose "%s" quotes a text from a file or a path. The quoted bytes
    // may be in a legacy encoding while the message is ours, so the windows
    // decode the two apart, the quote as they decode the file it came from.
    Failure(const std::string& pattern, const std::string& quoted);

    // Empty when the failure quotes nothing.
    const std::string& pattern() const { return m_pattern; }
    const std::string& quoted() const { return m_quoted; }

private:
    std::string m_pattern;
    std::string m_quoted;
};

// Replaces the first "%s" of a message with the argument.
std::string formatMessage(const std::string& pattern, const std::string& argument);

// The text the standard error report shows: the failure's text followed by "."
// unless it already ends in "." or in a character that sorts before it.
std::string reportText(const std::string& failureText);

} // namespace kronalo
