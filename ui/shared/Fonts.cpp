// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shared/Fonts.h"

using namespace Qt::Literals::StringLiterals;

namespace kronalo {

QString mapFontFamily(const QString& designName)
{
    struct Entry {
        const QString& design;
        QString installed;
    };
    static const Entry table[] = {
        {kFontPGothic, u"IPAPGothic"_s},
        {kFontGothic, u"IPAGothic"_s},
        {kFontMincho, u"IPAMincho"_s},
        {kFontTimes, u"Liberation Serif"_s},
    };
    for (const auto& e : table) {
        if (e.design == designName)
            return e.installed;
    }
    return designName;
}

QFont makeFont(const QString& designName, int pixelSize, bool bold, bool italic)
{
    QFont font(mapFontFamily(designName));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setItalic(italic);
    // Keep the stand-in's own glyphs; a substitute from another family would
    // change the metrics the layouts were drawn for.
    font.setStyleStrategy(QFont::PreferMatch);
    return font;
}

QFont baseFont()
{
    return makeFont(kFontPGothic, 12);
}

} // namespace kronalo
