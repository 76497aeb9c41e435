// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chimes/ChimeList.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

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
    const auto less = [&compare](const std::string& a, const std::string& b) { return compare(a, b) < 0; };
    // The runs already in order are found in one pass and merged pairwise, so a
    // file the program wrote costs one comparison per entry, and one with a few
    // lines added by hand little more. Merges are stable: entries that compare
    // equal keep the order the file gave them.
    std::vector<std::size_t> bounds{0};
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (less(list[i], list[i - 1]))
            bounds.push_back(i);
    }
    bounds.push_back(list.size());
    const auto at = [&list](std::size_t i) { return list.begin() + static_cast<std::ptrdiff_t>(i); };
    while (bounds.size() > 2) {
        std::vector<std::size_t> merged{0};
        std::size_t r = 0;
        for (; r + 2 < bounds.size(); r += 2) {
            std::inplace_merge(at(bounds[r]), at(bounds[r + 1]), at(bounds[r + 2]), less);
            merged.push_back(bounds[r + 2]);
        }
        if (r + 1 < bounds.size())
            merged.push_back(bounds.back()); // an odd run waits for the next pass
        bounds = std::move(merged);
    }
}

std::size_t sortedPosition(const ChimeList& list, std::string_view entry, const TextCompare& compare)
{
    const auto at =
        std::upper_bound(list.begin(), list.end(), entry,
                         [&compare](std::string_view e, const std::string& row) { return compare(e, row) < 0; });
    return static_cast<std::size_t>(at - list.begin());
}

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::uint64_t foldedHash(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (char c : text) {
        hash ^= static_cast<unsigned char>(asciiLower(c));
        hash *= 1099511628211ull;
    }
    return hash;
}

bool sameFolded(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// How many entries the text splits into.
std::size_t entryCount(std::string_view bytes)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
            ++count;
    }
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r')
        ++count;
    return count;
}

// The first bytes of the file a save replaces: a file that cannot be read, or is
// not there yet, has no mark to keep.
bool fileStartsWithByteOrderMark(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char head[3] = {};
    return file.read(head, sizeof head) && startsWithByteOrderMark(std::string_view(head, sizeof head));
}

} // namespace

void MessageIndex::rebuild(const ChimeList& list)
{
    m_keys.clear();
    m_keys.reserve(list.size());
    m_size = list.size();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string_view entry = list[i];
        if (const auto eq = entry.find('='); eq != std::string_view::npos)
            m_keys.emplace_back(foldedHash(entry.substr(0, eq)), static_cast<std::uint32_t>(i));
    }
    // By hash, then by place: the first match of a hash is the first in the list.
    std::sort(m_keys.begin(), m_keys.end());
}

std::optional<std::string> MessageIndex::find(const ChimeList& list, std::string_view timeText) const
{
    if (list.size() != m_size)
        return std::nullopt;
    const std::uint64_t hash = foldedHash(timeText);
    for (auto it = std::lower_bound(m_keys.begin(), m_keys.end(), std::make_pair(hash, std::uint32_t{0}));
         it != m_keys.end() && it->first == hash; ++it) {
        const std::string_view entry = list[it->second];
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt; // another list of the same length
        if (sameFolded(entry.substr(0, eq), timeText))
            return std::string(entry.substr(eq + 1));
    }
    // The entry asked about is itself in the list, so only another list gets here.
    return std::nullopt;
}

bool startsWithByteOrderMark(std::string_view bytes)
{
    return bytes.starts_with(kByteOrderMark);
}

ChimeList splitDataFile(std::string_view bytes)
{
    if (startsWithByteOrderMark(bytes))
        bytes.remove_prefix(kByteOrderMark.size());
    if (const auto nul = bytes.find('\0'); nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    ChimeList list;
    list.reserve(entryCount(bytes));
    std::size_t start = 0;
    while (start < bytes.size()) {
        // A plain walk: find_first_of would search the two line ends at every byte.
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        list.emplace_back(bytes.substr(start, end - start));
        if (end == bytes.size())
            break;
        const bool crLf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
        start = end + (crLf ? 2 : 1);
    }
    return list;
}

std::string joinDataFile(const ChimeList& list, bool byteOrderMark)
{
    std::string bytes(byteOrderMark ? kByteOrderMark : std::string_view());
    for (const std::string& entry : list) {
        bytes += entry;
        bytes += "\r\n";
    }
    return bytes;
}

bool listCarries(std::string_view bytes)
{
    // Line ends come back as CR LF, every other byte as it was, except after a NUL.
    return bytes.find('\0') == std::string_view::npos;
}

bool sameEntries(const ChimeList& a, const ChimeList& b)
{
    if (a.size() != b.size())
        return false;
    if (a == b)
        return true;
    std::vector<std::string_view> x(a.begin(), a.end());
    std::vector<std::string_view> y(b.begin(), b.end());
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
    return x == y;
}

std::uint64_t entriesDigest(const ChimeList& list)
{
    // A sum of well-mixed hashes of the entries does not depend on their order.
    std::uint64_t digest = list.size();
    for (const std::string& entry : list) {
        std::uint64_t h = 14695981039346656037ull; // FNV-1a
        for (char c : entry) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
        h ^= entry.size(); // splitmix64's finaliser spreads every bit
        h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ull;
        h = (h ^ (h >> 27)) * 0x94d049bb133111ebull;
        digest += h ^ (h >> 31);
    }
    return digest;
}

ChimeList readChimeFile(const std::string& path)
{
    // Asked before reading, so that a file of gigabytes is not read to be refused.
    std::error_code error;
    if (const auto size = std::filesystem::file_size(path, error); !error && size > kMaxDataFileBytes)
        throw Failure(kTooLargeMessage, path);
    const auto bytes = io::readWholeFile(path);
    if (!bytes)
        throw Failure(kCannotOpenMessage, path);
    if (bytes->size() > kMaxDataFileBytes || entryCount(*bytes) > kMaxDataFileEntries)
        throw Failure(kTooLargeMessage, path);
    if (!listCarries(*bytes))
        throw Failure(kNotAChimeListMessage, path);
    return splitDataFile(*bytes);
}

void loadChimeFile(const std::string& path, ChimeList& list)
{
    if (!io::isExistingFile(path))
        return;
    list = readChimeFile(path);
}

void saveChimeFile(const std::string& path, const ChimeList& list, const io::ReplaceHooks* hooks)
{
    if (!io::isExistingFile(path))
        return;
    writeChimeFile(path, list, hooks);
}

void writeChimeFile(const std::string& path, const ChimeList& list, const io::ReplaceHooks* hooks)
{
    switch (io::replaceFileAtomically(path, joinDataFile(list, fileStartsWithByteOrderMark(path)), hooks)) {
    case io::ReplaceError::None:
        return;
    case io::ReplaceError::CannotCreate:
        throw Failure(kCannotCreateMessage, path);
    case io::ReplaceError::WriteFailed:
        throw Failure(kWriteErrorMessage);
    }
}

} // namespace kronalo
