// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/chimes/ChimeFileSync.h"

#include <filesystem>
#include <system_error>

#include "core/Failure.h"
#include "core/io/AtomicFile.h"

namespace kronalo {

// Holds a digest of the entries last synced and the path of a refused file, and weighs both before
// the close writes. save goes through sync, which rereads the file, to replace, which writes only
// where entries differ. A failed read throws before anything is written.
ChimeList ChimeFileSync::read(const std::string& path)
{
    try {
        return readChimeFile(path);
    } catch (...) {
        m_refused = path; // reported now, and never written by this run
        throw;
    }
}

void ChimeFileSync::load(const std::string& path, ChimeList& list)
{
    if (io::isExistingFile(path))
        list = read(path);
    // Reached only when the read succeeded or no file exists, so an earlier refusal of this path
    // no longer holds.
    if (refused(path))
        m_refused.clear();
    markSynced(list);
}

bool ChimeFileSync::refused(const std::string& path) const
{
    if (m_refused.empty())
        return false;
    return m_refused == path || io::isSameFile(m_refused, path);
}

bool ChimeFileSync::changed(const ChimeList& list) const
{
    // The digest ignores order, so sorting the list is no change.
    return entriesDigest(list) != m_syncedDigest;
}

void ChimeFileSync::markSynced(const ChimeList& list)
{
    m_syncedDigest = entriesDigest(list);
}

void ChimeFileSync::save(const std::string& path, const ChimeList& list)
{
    // Nothing this run changed, or entries it never read and must not replace.
    if (!changed(list) || refused(path))
        return;
    if (io::isExistingFile(path))
        sync(path, list);
}

void ChimeFileSync::sync(const std::string& path, const ChimeList& list)
{
    replace(path, read(path), list);
}

void ChimeFileSync::create(const std::string& path, const ChimeList& list)
{
    std::error_code error;
    // symlink_status does not follow links, so even a dangling one counts as present.
    if (path.empty() || std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found)
        throw Failure(kCannotCreateMessage, path);
    writeChimeFile(path, list);
    markSynced(list);
}

void ChimeFileSync::replace(const std::string& path, const ChimeList& held, const ChimeList& list)
{
    if (!sameEntries(held, list))
        writeChimeFile(path, list);
    // If the write throws, this is skipped and the digest still describes the entries last synced.
    markSynced(list);
}

} // namespace kronalo
