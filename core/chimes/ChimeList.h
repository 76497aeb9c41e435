// SPDX-License-Identifier: GPL-3.0-or-later
// The chime list: entries "time text=message", kept as bytes, and its data file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/io/AtomicFile.h"

namespace kronalo {

using ChimeList = std::vector<std::string>;
// Case-insensitive comparison under the user's locale: <0, 0 or >0.
using TextCompare = std::function<int(std::string_view, std::string_view)>;

inline constexpr const char* kCannotOpenMessage = "ファイル %s は開けません";
inline constexpr const char* kCannotCreateMessage = "ファイル %s を作成できません";
inline constexpr const char* kWriteErrorMessage = "ストリームへの書き込みエラー";
// A file whose bytes the list cannot carry (a sound, a picture): never taken for one.
inline constexpr const char* kNotAChimeListMessage = "ファイル %s はチャイムのデータではありません";
inline constexpr const char* kTooLargeMessage = "ファイル %s は大きすぎます";

// The largest data file taken: beyond these, reading and sorting it would keep
// the window from appearing for longer than anyone waits.
inline constexpr std::uintmax_t kMaxDataFileBytes = 128u * 1024 * 1024;
inline constexpr std::size_t kMaxDataFileEntries = 1000000;

// The characters before the first "=" (empty when there is none).
std::string timeTextOf(std::string_view entry);
// The characters after the first "=" (empty when there is none).
std::string messageOf(std::string_view entry);
// Whether the entry holds an "=".
bool hasSeparator(std::string_view entry);

// An entry as the entry editor shows it: the time text before the first "=" and
// the message after it; an entry without "=" is all message.
struct EntryParts {
    std::string timeText;
    std::string message;
};
EntryParts splitEntry(std::string_view entry);
std::string joinEntry(std::string_view timeText, std::string_view message);

std::string TimeTextAt(const ChimeList& list, std::size_t index);
// The message of the first entry with "=" whose time text compares equal.
std::string MessageFor(const ChimeList& list, std::string_view timeText, const TextCompare& compare);

// MessageFor without a walk through the list: built once per list, it finds the
// first entry with "=" whose time text is the same text, ASCII letter case aside,
// in a time that does not grow with the list. A time text that parses holds only
// digits, separators, blanks and AM/PM markers, where that is what compares equal.
class MessageIndex {
public:
    void rebuild(const ChimeList& list);
    // The message, or nullopt when the list is not the one the index was built for
    // (the caller then walks the list).
    std::optional<std::string> find(const ChimeList& list, std::string_view timeText) const;

private:
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_keys; // (hash of the folded time text, index)
    std::size_t m_size = 0;
};

// Ascending by whole text under the comparison; fewer than two entries stay as they are.
// Stable, and one pass over a list already in order (as the program writes it).
void SortChimeList(ChimeList& list, const TextCompare& compare);
// Where an entry goes in a list so sorted: after the last entry that does not sort
// above it, so entries that compare equal keep the order they came in.
std::size_t sortedPosition(const ChimeList& list, std::string_view entry, const TextCompare& compare);

// What many Windows editors put first in a UTF-8 file. It is no part of the
// first entry, and a file that starts with it keeps it when it is written back.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
bool startsWithByteOrderMark(std::string_view bytes);

// Data file text: a leading byte-order mark is left out; CR LF, lone LF and
// lone CR end lines; a NUL ends the text; a final line end adds no empty entry.
ChimeList splitDataFile(std::string_view bytes);
// Every entry followed by CR LF, after the byte-order mark when asked for.
std::string joinDataFile(const ChimeList& list, bool byteOrderMark = false);
// Whether the list carries every byte of every line of the text. A NUL would end
// the text there and drop the rest, so a text holding one is no chime list.
bool listCarries(std::string_view bytes);
// Whether the two lists hold the same entries, in whatever order.
bool sameEntries(const ChimeList& a, const ChimeList& b);
// A 64-bit digest of the entries, in whatever order: lists that differ in their
// entries differ in it, but for a chance of one in 2^64.
std::uint64_t entriesDigest(const ChimeList& list);

// The entries of an existing data file, in file order. Throws Failure with
// kCannotOpenMessage when it cannot be read, kTooLargeMessage past the limits
// above, kNotAChimeListMessage when the list cannot carry its bytes.
ChimeList readChimeFile(const std::string& path);
// Replaces the list with the file's entries when a file exists at the path;
// throws as readChimeFile does.
void loadChimeFile(const std::string& path, ChimeList& list);
// Replaces (or creates) the file with the list, atomically, with the byte-order
// mark the file it replaces starts with. Throws Failure with
// kCannotCreateMessage or kWriteErrorMessage.
void writeChimeFile(const std::string& path, const ChimeList& list, const io::ReplaceHooks* hooks = nullptr);
// Rewrites an existing file from the list; nothing when there is no file.
void saveChimeFile(const std::string& path, const ChimeList& list, const io::ReplaceHooks* hooks = nullptr);

} // namespace kronalo
