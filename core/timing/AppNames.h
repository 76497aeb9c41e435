// SPDX-License-Identifier: GPL-3.0-or-later
// The program's names that windows show and the help it opens; a header of its
// own, so a window that needs only these does not depend on the engine.
#pragma once

namespace kronalo {

inline constexpr const char* kAppTitle = "Kronalo";
inline constexpr const char* kHelpFile = "Horolet.hlp";

} // namespace kronalo
