// SPDX-License-Identifier: GPL-3.0-or-later
#include "io/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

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

bool writeAll(int fd, const std::string& bytes, const ReplaceHooks* hooks)
{
    std::size_t done = 0;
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
        if (reported < static_cast<std::size_t>(written))
            return false;
        done += reported;
    }
    return true;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

bool IsExistingFile(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> ReadWholeFile(const std::string& path)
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

ReplaceError ReplaceFileAtomically(const std::string& path, const std::string& bytes, const ReplaceHooks* hooks)
{
    if (path.empty())
        return ReplaceError::CannotCreate;
    const std::string target = resolveLinks(path);
    const std::string folder = folderOf(target);

    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return ReplaceError::CannotCreate;
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return ReplaceError::CannotCreate;

    const auto slash = target.rfind('/');
    // Part of the name is enough to tell a stray temporary apart, and a long name
    // must not push the temporary's past the file system's limit.
    const std::string name = (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, 200);
    std::string pattern = folder + "/." + name + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return ReplaceError::CannotCreate;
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

} // namespace kronalo::io
