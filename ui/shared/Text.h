// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's texts are bytes; the windows show them decoded.
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace kronalo {

QString shownText(std::string_view bytes);
std::string storedText(const QString& text);

} // namespace kronalo
