// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/LocaleSettings.h"

#include <QString>

#include "platform/qt/TextCodec.h"

namespace kronalo {

namespace {

// What one time pattern says about the hour, read outside its quoted literals.
struct PatternFacts {
    bool hasHour = false;
    bool hourLeadingZero = false;
    bool hasDesignator = false;
    bool designatorBeforeHour = false;
    QChar separator; // null when the hour is not followed by a punctuation mark
};

// Only the first hour run and the first A or a count; every other character falls through unread.
// "h:mm:ss AP" gives an hour without leading zero, the separator ':' and a designator after the
// hour.
PatternFacts readPattern(const QString& pattern)
{
    PatternFacts facts;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            // A doubled quote flips this twice and so leaves the state as it was.
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if ((c == u'A' || c == u'a') && !facts.hasDesignator) {
            facts.hasDesignator = true;
            // Holds only if no hour has been seen yet: true for "AP h:mm", false for "h:mm AP".
            facts.designatorBeforeHour = !facts.hasHour;
        } else if ((c == u'h' || c == u'H') && !facts.hasHour) {
            facts.hasHour = true;
            qsizetype end = i;
            while (end < pattern.size() && pattern.at(end) == c)
                ++end;
            facts.hourLeadingZero = end - i >= 2;
            if (end < pattern.size()) {
                const QChar next = pattern.at(end);
                // Some long patterns spell the units out ("H時mm分ss秒"); such a
                // letter is not a separator, and the clock needs one.
                if (!next.isLetterOrNumber() && !next.isSpace() && !next.isSurrogate() && next != u'\'')
                    facts.separator = next;
            }
            // The loop's own ++i then lands on the character after the run.
            i = end - 1;
        }
    }
    return facts;
}

} // namespace

// The long pattern decides everything but the separator, for which the short one may stand in.
RegionalSettings regionalSettingsFor(const QLocale& locale)
{
    const PatternFacts longFacts = readPattern(locale.timeFormat(QLocale::LongFormat));
    const PatternFacts shortFacts = readPattern(locale.timeFormat(QLocale::ShortFormat));

    RegionalSettings settings;
    settings.hourLeadingZero = longFacts.hourLeadingZero;
    settings.twelveHour = longFacts.hasDesignator;
    settings.designatorBeforeTime = longFacts.hasDesignator && longFacts.designatorBeforeHour;
    // A long "H時mm分ss秒" yields no separator, so a short "H:mm" supplies ':'; with neither, the
    // colon is fixed.
    if (!longFacts.separator.isNull())
        settings.timeSeparator = encodeText(QString(longFacts.separator));
    else if (!shortFacts.separator.isNull())
        settings.timeSeparator = encodeText(QString(shortFacts.separator));
    else
        settings.timeSeparator = ":";
    settings.amDesignator = encodeText(locale.amText());
    settings.pmDesignator = encodeText(locale.pmText());
    const QString decimal = locale.decimalPoint();
    // Keeps one whole character: two code units for a surrogate pair, since half of one could not
    // be encoded. An empty text leaves the setting at its default.
    if (!decimal.isEmpty())
        settings.decimalSeparator = encodeText(decimal.left(decimal.at(0).isHighSurrogate() ? 2 : 1));
    return settings;
}

} // namespace kronalo
