// SPDX-License-Identifier: GPL-3.0-or-later
// Whether an X display answers, asked before Qt starts so the program can pick
// its platform itself.
#pragma once

#include <string>

namespace kronalo {

// Why no X display can be reached, or an empty text when one can.
std::string xDisplayProblem();

} // namespace kronalo
