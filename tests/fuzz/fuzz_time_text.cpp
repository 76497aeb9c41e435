// SPDX-License-Identifier: GPL-3.0-or-later
// Time texts come from the data file and from the chime entry editor. Any text is
// either a time of day or a rejection naming the whole text; a time written back
// in its normalised form reads as the same whole second.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Failure.h"
#include "core/chimes/TimeText.h"

using namespace kronalo;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

RegionalSettings regionalFrom(FuzzedDataProvider& in, bool& sane)
{
    RegionalSettings regional;
    sane = true;
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
        break;
    case 1:
        regional.amDesignator = "午前";
        regional.pmDesignator = "午後";
        break;
    default:
        // Any locale at all must not upset the reader; only the usual ones must
        // also give the normalised form back.
        sane = false;
        regional.timeSeparator = in.ConsumeRandomLengthString(5);
        regional.decimalSeparator = in.ConsumeRandomLengthString(5);
        regional.amDesignator = in.ConsumeRandomLengthString(8);
        regional.pmDesignator = in.ConsumeRandomLengthString(8);
        break;
    }
    return regional;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    bool sane = true;
    const RegionalSettings regional = regionalFrom(in, sane);
    const std::string text = in.ConsumeRemainingBytesAsString();

    double time = 0;
    try {
        time = ParseTimeText(text, regional);
    } catch (const Failure& failure) {
        // The report is a C string: a NUL in the text ends it there.
        check(failure.what() == std::string(formatMessage(kNotATimeMessage, text).c_str()));
        return 0;
    }
    check(time >= 0.0 && time < 1.0);
    const long long ms = millisecondsOfDay(time);
    check(ms >= 0 && ms < 86400000);
    if (!sane)
        return 0;

    const std::string normal = FormatTimeText(time, regional);
    check(normal.size() == 8);
    check(millisecondsOfDay(ParseTimeText(normal, regional)) == ms / 1000 * 1000);
    return 0;
}
