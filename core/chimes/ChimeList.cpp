// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chimes/ChimeList.h"

#include <algorithm>

#include "core/Failure.h"

namespace kronalo {

std::string timeTextOf(std::string_view entry)
{
    const auto eq = entry.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(entry.substr(0, eq));
}

std::string messageOf(std::string_view entry)
{
    const auto eq = entry.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(entry.substr(eq + 1));
}

bool hasSeparator(std::string_view entry)
{
    return entry.find('=') != std::string_view::npos;
}

EntryParts splitEntry(std::string_view entry)
{
    const auto eq = entry.find('=');
    if (eq == std::string_view::npos)
        return {{}, std::string(entry)};
    return {std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1))};
}

std::string joinEntry(std::string_view timeText, std::string_view message)
{
    std::string entry;
    entry.reserve(timeText.size() + 1 + message.size());
    entry.append(timeText).append(1, '=').append(message);
    return entry;
}

std::string TimeTextAt(const ChimeList& list, std::size_t index)
{
    return timeTextOf(list.at(index));
}

std::string MessageFor(const ChimeList& list, std::string_view timeText, const TextCompare& compare)
{
    for (const std::string& entry : list) {
        if (hasSeparator(entry) && compare(timeTextOf(entry), timeText) == 0)
            return messageOf(entry);
    }
    return {};
}

void SortChimeList(ChimeList& list, const TextCompare& compare)
{
    if (list.size() < 2)
        return;
    // Stable, so entries that compare equal keep the order the file gave them.
    std::stable_sort(list.begin(), list.end(),
                     [&compare](const std::string& a, const std::string& b) { return compare(a, b) < 0; });
}

std::size_t sortedPosition(const ChimeList& list, std::string_view entry, const TextCompare& compare)
{
    const auto at =
        std::upper_bound(list.begin(), list.end(), entry,
                         [&compare](std::string_view e, const std::string& row) { return compare(e, row) < 0; });
    return static_cast<std::size_t>(at - list.begin());
}

ChimeList splitDataFile(std::string_view bytes)
{
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    ChimeList list;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const auto end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            list.emplace_back(bytes.substr(start));
            break;
        }
        list.emplace_back(bytes.substr(start, end - start));
        const bool crLf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
        start = end + (crLf ? 2 : 1);
    }
    return list;
}

std::string joinDataFile(const ChimeList& list)
{
    std::string bytes;
    for (const std::string& entry : list) {
        bytes += entry;
        bytes += "\r\n";
    }
    return bytes;
}

void loadChimeFile(const std::string& path, ChimeList& list)
{
    if (!io::isExistingFile(path))
        return;
    auto bytes = io::readWholeFile(path);
    if (!bytes)
        throw Failure(kCannotOpenMessage, path);
    list = splitDataFile(*bytes);
}

void saveChimeFile(const std::string& path, const ChimeList& list, const io::ReplaceHooks* hooks)
{
    if (!io::isExistingFile(path))
        return;
    switch (io::replaceFileAtomically(path, joinDataFile(list), hooks)) {
    case io::ReplaceError::None:
        return;
    case io::ReplaceError::CannotCreate:
        throw Failure(kCannotCreateMessage, path);
    case io::ReplaceError::WriteFailed:
        throw Failure(kWriteErrorMessage);
    }
}

} // namespace kronalo
