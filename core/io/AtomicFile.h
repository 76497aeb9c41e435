// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reading and crash-safe replacement of files the program rewrites.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kronalo::io {

// True when a regular file (not a folder) is present at the path; "" never is.
bool isExistingFile(const std::string& path);

// Reads all bytes of a file. nullopt when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::string& path);

enum class ReplaceError {
    None,
    CannotCreate, // the file (or its folder) may not be written, or the temporary cannot be made
    WriteFailed,  // short write, flush or rename failure (disk full): the old file is left whole
};

// Hooks around the steps of a replacement, for fault-injection tests. Each hook
// gets the step's name ("temporary", "write", "fsync", "rename") and may veto it
// (return false) or change how many bytes a write reports. A vetoed "temporary"
// acts as a folder where none can be made. Production code passes none.
struct ReplaceHooks {
    std::function<bool(const char* step)> before;
    std::function<std::size_t(std::size_t requested)> shortWrite;
};

// Writes the bytes to a temporary file beside the target, flushes it to disk and
// renames it over the target, keeping the target's permission bits. On any failure
// the target is left exactly as it was and the temporary is removed.
// When no temporary can be made beside an existing target that may itself be
// written (a read-only folder), the target is rewritten in place instead: that
// cannot survive a crash half-way, but a failed write puts the old bytes back.
ReplaceError replaceFileAtomically(const std::string& path, const std::string& bytes,
                                   const ReplaceHooks* hooks = nullptr);

// True when both paths name the same existing file (links followed).
bool isSameFile(const std::string& a, const std::string& b);

// Removes the temporaries a killed replacement of the file at path left beside it
// (hidden, named after the file, six random characters) once they are older than
// maxAge. Nothing else is touched, and failures are ignored.
void removeStaleTemporaries(const std::string& path, std::chrono::seconds maxAge = std::chrono::minutes(1),
                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

} // namespace kronalo::io
