// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/PathRule.h"

namespace kronalo {

std::string replaceExtension(std::string_view path, std::string_view ext)
{
    const auto slash = path.rfind('/');
    const auto nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = path.rfind('.');
    std::string result(path);
    // A dot before nameStart belongs to a folder and stays; one at nameStart counts, so "/x/.ini"
    // with ".dat" becomes "/x/.dat".
    if (dot != std::string_view::npos && dot >= nameStart)
        result.erase(dot);
    result += ext;
    return result;
}

} // namespace kronalo
