// SPDX-License-Identifier: GPL-3.0-or-later
// The text of --help in the language the user's locale asks for: Japanese, the
// language of the windows, or English.
#pragma once

#include <functional>
#include <string>

namespace kronalo {

enum class HelpLanguage { English, Japanese };

// The language of messages as gettext chooses it from the environment: LC_ALL,
// else LC_MESSAGES, else LANG; in a locale other than C, LANGUAGE's list comes
// first. Japanese is written in UTF-8, so a locale that names another character
// set (ja_JP.eucJP) gets English, which every terminal shows. `variable` reads
// one environment variable (null when unset), as std::getenv does.
HelpLanguage helpLanguage(const std::function<const char*(const char*)>& variable);

// The whole of --help in that language.
std::string helpText(HelpLanguage language);

} // namespace kronalo
