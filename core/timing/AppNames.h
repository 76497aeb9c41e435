// SPDX-License-Identifier: GPL-3.0-or-later
// The program's names that windows show and the help it opens; a header of its
// own, so a window that needs only these does not depend on the engine.
#pragma once

namespace kronalo {

inline constexpr const char* kAppTitle = "Kronalo";
inline constexpr const char* kHelpFile = "Horolet.hlp";

// The help's context numbers: the settings dialog's two pages, and the topic
// F1 opens in each other window.
inline constexpr int kHelpBasicPage = 18;
inline constexpr int kHelpChimePage = 19;
inline constexpr int kHelpMainWindow = 2;
inline constexpr int kHelpCountdown = 4;
inline constexpr int kHelpNotice = 5;
inline constexpr int kHelpChimeEditor = 12;
inline constexpr int kHelpAbout = 16;

} // namespace kronalo
