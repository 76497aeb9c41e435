// SPDX-License-Identifier: GPL-3.0-or-later
// Texts travel through the program as bytes. Ours are UTF-8; chime files and
// settings written on older systems hold Shift-JIS. The windows decode every
// text they show with decodeText() and encode every text they read back.
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace kronalo {

/** @return the bytes as UTF-8 when they are valid UTF-8, otherwise as Shift-JIS (CP932). */
QString decodeText(std::string_view bytes);

/** @return the text as UTF-8 bytes. */
std::string encodeText(const QString& text);

} // namespace kronalo
