// SPDX-License-Identifier: GPL-3.0-or-later
// The chime data file may hold any bytes. Its entries never carry a line end or
// a NUL, writing them (with the file's byte-order mark) and reading them again
// gives the same entries, a text taken for a chime list keeps every byte but its
// mark and line ends, and an entry splits at its first "=" into a time text and
// a message that make it up.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/chimes/ChimeList.h"

using namespace kronalo;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const ChimeList list = splitDataFile(bytes);

    std::size_t entryBytes = 0;
    for (const std::string& entry : list) {
        check(entry.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos);
        entryBytes += entry.size();
        if (hasSeparator(entry))
            check(timeTextOf(entry) + "=" + messageOf(entry) == entry);
        else
            check(timeTextOf(entry).empty() && messageOf(entry).empty());
    }
    // Only a leading byte-order mark and line ends are dropped: every other byte
    // before the first NUL survives.
    const bool mark = startsWithByteOrderMark(bytes);
    const std::string_view text = bytes.substr(0, bytes.find('\0')).substr(mark ? kByteOrderMark.size() : 0);
    std::size_t lineEndBytes = 0;
    for (char c : text)
        lineEndBytes += (c == '\r' || c == '\n') ? 1 : 0;
    check(entryBytes + lineEndBytes == text.size());
    // A text the list says it carries loses no byte but its line ends.
    if (listCarries(bytes))
        check(text.size() + (mark ? kByteOrderMark.size() : 0) == bytes.size());

    const std::string joined = joinDataFile(list, mark);
    check(splitDataFile(joined) == list);
    return 0;
}
