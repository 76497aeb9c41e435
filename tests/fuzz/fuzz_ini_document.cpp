// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file may be edited by hand into anything. Reading it and writing
// it back unchanged gives the same bytes; storing one key gives that key back
// whole and leaves every other line as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/IniFile.h"

using namespace kronalo;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

struct Line {
    std::string text;
    std::string end;
};

std::vector<Line> linesOf(std::string_view bytes)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        std::size_t next = end;
        if (next < bytes.size())
            next += bytes.substr(next).starts_with("\r\n") ? 2 : 1;
        lines.push_back({std::string(bytes.substr(start, end - start)), std::string(bytes.substr(end, next - end))});
        start = next;
    }
    return lines;
}

// A line as it was; only a last line without a line end may have gained one,
// so that a line can follow it.
bool kept(const Line& before, const Line& after, bool lastBefore)
{
    if (before.text != after.text)
        return false;
    if (before.end == after.end)
        return true;
    return lastBefore && before.end.empty() && (after.end == "\r\n" || after.end == "\n");
}

void checkOnlyThatKeyChanged(const std::vector<Line>& before, const std::vector<Line>& after,
                             const std::string& section, const std::string& newLine)
{
    const std::size_t n = before.size();
    auto keptAt = [&](std::size_t b, std::size_t a) { return kept(before[b], after[a], b + 1 == n); };
    if (after.size() == n) {
        // The value replaced in place: one line's text at most, its line end kept.
        int changed = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (!keptAt(i, i)) {
                check(before[i].end == after[i].end);
                ++changed;
            }
        }
        check(changed <= 1);
    } else if (after.size() == n + 1) {
        // A new key line inside its section.
        std::size_t i = 0;
        while (i < n && keptAt(i, i))
            ++i;
        check(after[i].text == newLine);
        for (std::size_t j = i; j < n; ++j)
            check(keptAt(j, j + 1));
    } else {
        // A new section at the end of the file.
        check(after.size() == n + 2);
        for (std::size_t i = 0; i < n; ++i)
            check(keptAt(i, i));
        check(after[n].text == "[" + section + "]");
        check(after[n + 1].text == newLine);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(16);
    const std::string key = in.ConsumeRandomLengthString(16);
    const std::string value = in.ConsumeRandomLengthString(3000);
    const std::string bytes = in.ConsumeRemainingBytesAsString();

    IniDocument doc = IniDocument::parse(bytes);
    check(doc.serialize() == bytes);

    doc.set(section, key, value);
    const std::string written = doc.serialize();
    if (!IniDocument::isStorable(section, key, value)) {
        check(written == bytes);
        return 0;
    }
    checkOnlyThatKeyChanged(linesOf(bytes), linesOf(written), section, key + "=" + value);
    std::string found;
    check(doc.find(section, key, found));
    check(found == value);
    // What was written reads back the same way from the file's bytes.
    std::string reread;
    check(IniDocument::parse(written).find(section, key, reread) && reread == found);
    return 0;
}
