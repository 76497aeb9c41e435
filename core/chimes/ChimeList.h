// SPDX-License-Identifier: GPL-3.0-or-later
// The chime list: entries "time text=message", kept as bytes, and its data file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/io/AtomicFile.h"

namespace kronalo {

using ChimeList = std::vector<std::string>;
// Case-insensitive comparison under the user's locale: <0, 0 or >0.
using TextCompare = std::function<int(std::string_view, std::string_view)>;

inline constexpr const char* kCannotOpenMessage = "ファイル %s は開けません";
inline constexpr const char* kCannotCreateMessage = "ファイル %s を作成できません";
inline constexpr const char* kWriteErrorMessage = "ストリームへの書き込みエラー";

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

// Ascending by whole text under the comparison; fewer than two entries stay as they are.
void SortChimeList(ChimeList& list, const TextCompare& compare);
// Where an entry goes in a list so sorted: after the last entry that does not sort
// above it, so entries that compare equal keep the order they came in.
std::size_t sortedPosition(const ChimeList& list, std::string_view entry, const TextCompare& compare);

// Data file text: CR LF, lone LF and lone CR end lines; a NUL ends the text; a
// final line end adds no empty entry.
ChimeList splitDataFile(std::string_view bytes);
// Every entry followed by CR LF.
std::string joinDataFile(const ChimeList& list);

// Replaces the list with the file's entries when a file exists at the path;
// throws Failure("ファイル <path> は開けません") when it exists but cannot be read.
void loadChimeFile(const std::string& path, ChimeList& list);
// Rewrites an existing file from the list (atomically); nothing when there is no
// file. Throws Failure with kCannotCreateMessage or kWriteErrorMessage.
void saveChimeFile(const std::string& path, const ChimeList& list, const io::ReplaceHooks* hooks = nullptr);

} // namespace kronalo
