// SPDX-License-Identifier: GPL-3.0-or-later
// Text a user types, as opposed to text a file holds. A Japanese input method
// left on types digits, colons, signs and Latin letters in their full-width
// forms (１３：４５); they look all but alike in a proportional font, so what is
// typed reads as its ASCII form. Files keep their own, stricter rules.
#pragma once

#include <string>
#include <string_view>

namespace kronalo {

// The UTF-8 text with every full-width form of an ASCII character (U+FF01 to
// U+FF5E) and the ideographic space (U+3000) in its ASCII form; every other
// byte as it was.
std::string narrowWidth(std::string_view text);

} // namespace kronalo
