// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace kronalo {

// Replaces a path's extension (from the last "." after the last "/") with ext,
// or appends ext when the file name has none: "/a.b/kronalo" -> "/a.b/kronalo.ini".
std::string replaceExtension(std::string_view path, std::string_view ext);

} // namespace kronalo
