// SPDX-License-Identifier: GPL-3.0-or-later
// What one run knows of the chime data file: the entries it last held (as read
// or as written) and a file this run could not read, which it never writes. It
// keeps the file in step with a list it is handed, and knows no window or engine.
#pragma once

#include <cstdint>
#include <string>

#include "core/chimes/ChimeList.h"

namespace kronalo {

class ChimeFileSync {
public:
    // The entries of an existing file, in file order. A file that cannot be read,
    // or is no chime list, is refused from now on; the failure is thrown on.
    ChimeList read(const std::string& path);
    // The start-up's reading: the list becomes the file's entries when a file exists.
    void load(const std::string& path, ChimeList& list);

    // Whether path names the file this run refused.
    bool refused(const std::string& path) const;
    // Whether the list holds other entries than the file last held.
    bool changed(const ChimeList& list) const;
    // The file holds the list's entries now.
    void markSynced(const ChimeList& list);

    // The close: an existing file gets the list only when this run changed it and
    // the file holds other entries, so a file nobody changed keeps its bytes and
    // another program's edits. A refused file is passed over.
    void save(const std::string& path, const ChimeList& list);
    // Writes the list into the existing file unless the file already holds its
    // entries (read now: another program may have changed it, or made it
    // something that is no chime list).
    void sync(const std::string& path, const ChimeList& list);
    // Writes the list into a new file, only where nothing is: a folder, a device
    // or a dangling link is not replaced (kCannotCreateMessage).
    void create(const std::string& path, const ChimeList& list);
    // The file, which held these entries, gets the list instead.
    void replace(const std::string& path, const ChimeList& held, const ChimeList& list);

private:
    std::string m_refused;                            // a data file this run could not read, or no chime list
    std::uint64_t m_syncedDigest = entriesDigest({}); // the entries as the data file last held them
};

} // namespace kronalo
