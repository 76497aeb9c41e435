// SPDX-License-Identifier: GPL-3.0-or-later
#include "Text.h"

#if __has_include("platform/qt/TextCodec.h")
#include "platform/qt/TextCodec.h"
#define KRONALO_HAVE_TEXT_CODEC 1
#endif

namespace kronalo {

QString shownText(std::string_view bytes)
{
#ifdef KRONALO_HAVE_TEXT_CODEC
    return decodeText(bytes);
#else
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
#endif
}

std::string storedText(const QString& text)
{
#ifdef KRONALO_HAVE_TEXT_CODEC
    return encodeText(text);
#else
    return text.toStdString();
#endif
}

} // namespace kronalo
