// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared/Text.h"

#include "platform/qt/TextCodec.h"

namespace kronalo {

QString shownText(std::string_view bytes)
{
    return decodeText(bytes);
}

std::string storedText(const QString& text)
{
    return encodeText(text);
}

} // namespace kronalo
