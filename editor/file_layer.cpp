#include "editor/file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <string>

namespace {
constexpr FileLayer kPosixFiles{mkstemp, ::write, ::read, fsync, ::close, std::rename};
}  // namespace

FileLayer g_file_layer = kPosixFiles;

void reset_file_layer() { g_file_layer = kPosixFiles; }

namespace {
// The directory part of `path` with its final slash ("" for a bare name).
std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
}  // namespace

// Directory links on the way need no resolving: a temporary file made beside
// the result lands in the same real directory.
bool resolve_links(const char* path, std::string& out) {
    constexpr int MAX_HOPS = 40;  // the kernel's own limit for a chain
    out = path;
    for (int hop = 0; hop < MAX_HOPS; ++hop) {
        struct stat st{};
        if (lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char target[PATH_MAX];
        const ssize_t n = readlink(out.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof target) return false;
        const std::string link(target, static_cast<size_t>(n));
        // A relative link target counts from the directory that holds the link.
        out = link[0] == '/' ? link : directory_of(out) + link;
    }
    return false;
}

bool write_all(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = g_file_layer.write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

namespace {
mode_t new_file_mode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Makes the rename itself durable. Best effort: the new content is in place
// already, so a failure here is not reported as a failed save.
void sync_directory(const std::string& dir) {
    const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}
}  // namespace

ReadResult read_full(int fd, unsigned char* data, size_t size) {
    ReadResult r{0, false};
    while (r.count < size) {
        const ssize_t n = g_file_layer.read(fd, data + r.count, size - r.count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) r.failed = true;
        if (n <= 0) break;
        r.count += static_cast<size_t>(n);
    }
    return r;
}

bool replace_file(const char* path, const unsigned char* data, size_t size) {
    std::string target;
    if (!resolve_links(path, target)) return false;

    struct stat old{};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;  // e.g. a path through a plain file
    // Renaming over a device, a fifo or a directory would destroy it, and
    // renaming over a read-only file would bypass its protection.
    if (exists && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (exists && access(target.c_str(), W_OK) != 0) return false;

    const std::string dir = directory_of(target);
    std::string temp = dir + ".vtxed-XXXXXX";
    const int fd = g_file_layer.make_temp(temp.data());
    if (fd < 0) return false;

    // The copy gets the old owner where the process may set it (a privileged
    // one); an ordinary user's copy stays theirs, so the result is not checked.
    if (exists && (old.st_uid != geteuid() || old.st_gid != getegid()))
        static_cast<void>(fchown(fd, old.st_uid, old.st_gid) == 0);
    // The mode after the owner: fchown clears the set-id bits.
    bool ok = fchmod(fd, exists ? (old.st_mode & 07777) : new_file_mode()) == 0;
    ok = ok && write_all(fd, data, size);
    ok = ok && g_file_layer.sync(fd) == 0;
    // The descriptor is gone after close whatever it returns.
    ok = g_file_layer.close(fd) == 0 && ok;
    ok = ok && g_file_layer.rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        const int err = errno;  // the reason of the failed step, for the caller's message
        unlink(temp.c_str());
        errno = err;
        return false;
    }
    sync_directory(dir);
    return true;
}

int open_regular_file(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        errno = err;
        return -1;
    }
    // Back to blocking reads (a regular file never blocks anyway).
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}
