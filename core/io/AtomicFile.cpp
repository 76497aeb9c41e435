// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/io/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kronalo::io {

namespace {

// Closes a descriptor and removes the temporary unless told it was renamed.
class TempFile {
public:
    TempFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_renamed)
            ::unlink(m_path.c_str());
    }

    int fd() const { return m_fd; }
    const std::string& path() const { return m_path; }
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }
    void renamed() { m_renamed = true; }

private:
    int m_fd;
    std::string m_path;
    bool m_renamed = false;
};

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Follows symbolic links (also a dangling last one) so the file a link points to
// is replaced and the user's link stays as it is.
std::string resolveLinks(const std::string& path)
{
    std::string current = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> buffer(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), buffer.data(), buffer.size() - 1);
        if (n <= 0)
            return current;
        std::string target(buffer.data(), static_cast<std::size_t>(n));
        if (target.front() != '/')
            target = folderOf(current) + "/" + target;
        current = std::move(target);
    }
    return current;
}

bool allowed(const ReplaceHooks* hooks, const char* step)
{
    return !hooks || !hooks->before || hooks->before(step);
}

// Writes everything from the descriptor's offset; done counts the bytes that landed.
bool writeAll(int fd, const std::string& bytes, const ReplaceHooks* hooks, std::size_t& done)
{
    done = 0;
    while (done < bytes.size()) {
        const std::size_t requested = bytes.size() - done;
        const ssize_t written = ::write(fd, bytes.data() + done, requested);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        std::size_t reported = static_cast<std::size_t>(written);
        if (hooks && hooks->shortWrite)
            reported = std::min(reported, hooks->shortWrite(requested));
        // A write that stops short means the disk is full; give up rather than retry.
        if (reported < static_cast<std::size_t>(written)) {
            done += static_cast<std::size_t>(written);
            errno = ENOSPC;
            return false;
        }
        done += reported;
    }
    return true;
}

bool writeAll(int fd, const std::string& bytes, const ReplaceHooks* hooks)
{
    std::size_t done = 0;
    return writeAll(fd, bytes, hooks, done);
}

std::string nameOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The hidden temporary's name before its six random characters. Part of the name
// is enough to tell a stray temporary apart, and a long name must not push the
// temporary's past the file system's limit.
std::string temporaryPrefix(const std::string& target)
{
    return "." + nameOf(target).substr(0, 200) + ".";
}

bool isTemporaryName(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix))
        return false;
    // mkstemp's random characters are letters and digits.
    for (const char c : name.substr(prefix.size())) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

// Rewrites the file itself: the new bytes over the old, then cut to length and
// flushed. Written over rather than truncated first, a full disk stops only a
// file that grows, and the old bytes, kept in memory, are put back.
ReplaceError rewriteInPlace(const std::string& target, const std::string& bytes, const ReplaceHooks* hooks)
{
    const std::optional<std::string> oldBytes = readWholeFile(target);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return ReplaceError::CannotCreate;
    // Nothing is changed in a file that cannot be flushed to disk (a kernel's
    // pseudo-file looks like a regular one).
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fsync(fd) != 0) {
        ::close(fd);
        return ReplaceError::CannotCreate;
    }
    std::size_t written = 0;
    errno = 0;
    bool ok = allowed(hooks, "write") && writeAll(fd, bytes, hooks, written);
    bool touched = written > 0;
    if (ok) {
        touched = true;
        ok = ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
    }
    ok = ok && allowed(hooks, "fsync") && ::fsync(fd) == 0;
    const int error = errno;
    if (!ok && touched && oldBytes && ::lseek(fd, 0, SEEK_SET) == 0 && writeAll(fd, *oldBytes, nullptr)
        && ::ftruncate(fd, static_cast<off_t>(oldBytes->size())) == 0)
        ::fsync(fd);
    ::close(fd);
    if (ok)
        return ReplaceError::None;
    // A file that took no byte, for any reason but a full disk, could not be written at all.
    const bool full = error == ENOSPC || error == EDQUOT || error == EFBIG;
    return !touched && !full ? ReplaceError::CannotCreate : ReplaceError::WriteFailed;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

bool isExistingFile(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> readWholeFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

ReplaceError replaceFileAtomically(const std::string& path, const std::string& bytes, const ReplaceHooks* hooks)
{
    if (path.empty())
        return ReplaceError::CannotCreate;
    const std::string target = resolveLinks(path);
    const std::string folder = folderOf(target);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return ReplaceError::CannotCreate;

    std::string pattern = folder + "/" + temporaryPrefix(target) + "XXXXXX";
    int fd = -1;
    if (allowed(hooks, "temporary") && ::access(folder.c_str(), W_OK | X_OK) == 0)
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        // A writable file in a folder that takes no new file is still the user's to save.
        return exists ? rewriteInPlace(target, bytes, hooks) : ReplaceError::CannotCreate;
    }
    TempFile temp(fd, pattern);

    // mkstemp makes the file 0600; give it the old file's bits, or a new file's usual ones.
    const mode_t mode = exists ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (exists && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Keeps the owner when root rewrites a user's file; refused for others, which is fine.
        [[maybe_unused]] const int ignored = ::fchown(temp.fd(), old.st_uid, old.st_gid);
    }
    if (::fchmod(temp.fd(), mode) != 0)
        return ReplaceError::WriteFailed;

    if (!allowed(hooks, "write") || !writeAll(temp.fd(), bytes, hooks))
        return ReplaceError::WriteFailed;
    if (!allowed(hooks, "fsync") || ::fsync(temp.fd()) != 0)
        return ReplaceError::WriteFailed;
    if (!temp.close())
        return ReplaceError::WriteFailed;
    if (!allowed(hooks, "rename") || ::rename(temp.path().c_str(), target.c_str()) != 0)
        return ReplaceError::WriteFailed;
    temp.renamed();

    // Makes the rename itself survive a crash.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return ReplaceError::None;
}

bool isSameFile(const std::string& a, const std::string& b)
{
    struct stat sa {};
    struct stat sb {};
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0
           && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void removeStaleTemporaries(const std::string& path, std::chrono::seconds maxAge,
                            std::chrono::system_clock::time_point now)
{
    if (path.empty())
        return;
    const std::string target = resolveLinks(path);
    const std::string folder = folderOf(target);
    const std::string prefix = temporaryPrefix(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name, prefix))
            continue;
        const std::string file = folder + "/" + entry->d_name;
        struct stat st {};
        // Only plain files of our own: never a link, a folder or another user's file.
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_uid != ::geteuid() && ::geteuid() != 0))
            continue;
        // A fresh one may belong to a save that is still going on.
        const auto modified = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec)
                              + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                  std::chrono::nanoseconds(st.st_mtim.tv_nsec));
        if (now - modified > maxAge)
            ::unlink(file.c_str());
    }
    ::closedir(dir);
}

} // namespace kronalo::io
