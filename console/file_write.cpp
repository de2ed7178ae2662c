#include "console/file_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace {
int open_tmpfile(const char* dir, mode_t mode) {
#ifdef O_TMPFILE
    return ::open(dir[0] != '\0' ? dir : ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    static_cast<void>(dir);
    static_cast<void>(mode);
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// An unprivileged process links an unnamed file through its /proc entry
// (AT_EMPTY_PATH would need a capability).
int link_tmpfile(int fd, const char* name) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW);
}

int create_file(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

constexpr FileLayer kPosixFiles{open_tmpfile, link_tmpfile, mkstemp, ::write, ::read, fsync, ::close, std::rename,
                                create_file};
}  // namespace

FileLayer g_file_layer = kPosixFiles;

void reset_file_layer() { g_file_layer = kPosixFiles; }

std::string directory_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

namespace {
// A link of /proc (/proc/self/fd/1, which /dev/stdout leads to) that leads
// to an open file by itself rather than through its text: a pipe
// ("pipe:[1234]"), a socket, a deleted file. Its text names nothing, or
// another file; only the link itself reaches the open file.
bool is_descriptor_link(const std::string& link, const std::string& text) {
    if (link.rfind("/proc/", 0) != 0) return false;
    struct stat by_link{};
    struct stat by_text{};
    if (stat(link.c_str(), &by_link) != 0) return false;
    return text[0] != '/' || stat(text.c_str(), &by_text) != 0 || by_text.st_dev != by_link.st_dev ||
           by_text.st_ino != by_link.st_ino;
}
}  // namespace

// Directory links on the way need no resolving: a temporary file made beside
// the result lands in the same real directory. A descriptor link of /proc
// is where the chain ends: `out` is then that link.
bool resolve_links(const char* path, std::string& out) {
    constexpr int MAX_HOPS = 40;  // the kernel's own limit for a chain
    out = path;
    for (int hop = 0; hop < MAX_HOPS; ++hop) {
        struct stat st{};
        if (lstat(out.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char target[PATH_MAX];
        const ssize_t n = readlink(out.c_str(), target, sizeof target);
        if (n < 0) return false;
        if (n == 0 || static_cast<size_t>(n) >= sizeof target) {
            errno = n == 0 ? ENOENT : ENAMETOOLONG;
            return false;
        }
        const std::string link(target, static_cast<size_t>(n));
        if (is_descriptor_link(out, link)) return true;
        // A relative link target counts from the directory that holds the link.
        out = link[0] == '/' ? link : directory_of(out) + link;
    }
    errno = ELOOP;
    return false;
}

bool write_all(int fd, const void* bytes, size_t size) {
    const auto* data = static_cast<const unsigned char*>(bytes);
    while (size > 0) {
        const ssize_t n = g_file_layer.write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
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

namespace {
std::string temp_stem(const std::string& dir, const char* prefix) {
    return dir + prefix + std::to_string(::getpid()) + "-";
}

// The pid in a name PREFIX PID "-" XXXXXX, or 0 when the name is not one.
pid_t temp_owner(const char* name, const char* prefix) {
    const size_t plen = std::strlen(prefix);
    if (std::strncmp(name, prefix, plen) != 0) return 0;
    const char* p = name + plen;
    long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && pid < 100000000) pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p != '-' || std::strlen(p + 1) != 6) return 0;
    return static_cast<pid_t>(pid);
}
}  // namespace

void remove_stale_temporaries(const std::string& dir, const char* prefix) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const pid_t pid = temp_owner(e->d_name, prefix);
        if (pid <= 0 || pid == ::getpid()) continue;
        // Only a process that is gone for sure: EPERM means it runs as
        // someone else.
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;
        stale.emplace_back(dir + e->d_name);
    }
    ::closedir(d);
    for (const std::string& name : stale) {
        struct stat st{};
        if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(name.c_str());
    }
}

bool pending_open(PendingFile& p, const std::string& dir, const char* prefix, mode_t mode) {
    p = PendingFile{};
    p.temp = temp_stem(dir, prefix);
    // Linking needs /proc; without it the file is named from the start.
    static const bool can_link = ::access("/proc/self/fd", X_OK) == 0;
    p.fd = can_link ? g_file_layer.open_anonymous(dir.c_str(), mode) : -1;
    if (p.fd >= 0) {
        p.anonymous = true;
        // The mode given to open is cut by the umask; the caller's is meant.
        fchmod(p.fd, mode);
        return true;
    }
    p.temp += "XXXXXX";
    p.fd = g_file_layer.make_temp(p.temp.data());
    if (p.fd < 0) {
        p.error = errno;
        return false;
    }
    p.named = true;
    // mkstemp makes the file private; a failure here only leaves it so.
    fchmod(p.fd, mode);
    return true;
}

bool pending_name(PendingFile& p) {
    if (!p.anonymous || p.named) return true;
    // A fresh name for each try: another process may hold the same one.
    static unsigned counter = 0;
    const std::string stem = p.temp;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[8];
        const unsigned v = (++counter * 2654435761u) ^ static_cast<unsigned>(::getpid());
        std::snprintf(suffix, sizeof suffix, "%06x", v & 0xFFFFFFu);
        const std::string name = stem + suffix;
        if (g_file_layer.link_anonymous(p.fd, name.c_str()) == 0) {
            p.temp = name;
            p.named = true;
            return true;
        }
        if (errno != EEXIST) break;
    }
    p.error = errno;
    return false;
}

bool pending_commit(PendingFile& p, const char* target) {
    if (!p.named) {
        p.error = EINVAL;
        return false;
    }
    if (g_file_layer.rename(p.temp.c_str(), target) != 0) {
        p.error = errno;
        pending_discard(p);
        errno = p.error;
        return false;
    }
    p.named = false;
    return true;
}

void pending_discard(PendingFile& p) {
    if (p.named) ::unlink(p.temp.c_str());
    p.named = false;
}

namespace {
constexpr char TEMP_PREFIX[] = ".vtxed-";
constexpr char BACKUP_PREFIX[] = "vtxed-backup-";

// The old content of `target`, whole, or false.
bool read_whole(const std::string& target, std::string& out) {
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    out.clear();
    unsigned char buf[8192];
    bool ok = true;
    for (;;) {
        const ReadResult r = read_full(fd, buf, sizeof buf);
        out.append(reinterpret_cast<const char*>(buf), r.count);
        if (r.failed) ok = false;
        if (r.count < sizeof buf) break;
    }
    ::close(fd);
    return ok;
}

// Where the backup copy of a file rewritten in place goes: the places of the
// rescue files, the first that takes it.
std::vector<std::string> backup_places() {
    std::vector<std::string> places{""};
    for (const char* var : {"HOME", "TMPDIR"}) {
        const char* v = std::getenv(var);
        if (v != nullptr && v[0] != '\0') places.emplace_back(std::string(v) + (v[std::strlen(v) - 1] == '/' ? "" : "/"));
    }
    places.emplace_back("/tmp/");
    return places;
}

// What ties a backup copy to its target: the target's file name (its end
// kept, when it would not fit in a file name with the rest) and the key of
// its folder, the 8 hex digits of the FNV-1a 32 hash of the absolute path,
// every link resolved, of the folder that holds the file at the end of the
// target's links. Two same-named pages in two folders so get different
// copies, and a folder named another way (relative, through a link) the
// same ones. 32 bits, not more: the message row names the copy after a
// reason in 40 cells ("~/vtxed-backup-PID-KEY-NAME" fits there whole for a
// short name), and a copy is mistaken for another folder's only when the
// names match too and the two keys collide (one pair of folders in 4e9).
// The key is "" when the folder cannot be resolved.
struct BackupTie {
    std::string key;
    std::string base;
};

BackupTie backup_tie(const std::string& target) {
    BackupTie tie;
    std::string end;
    if (!resolve_links(target.c_str(), end)) end = target;
    const size_t slash = end.rfind('/');
    tie.base = slash == std::string::npos ? end : end.substr(slash + 1);
    if (tie.base.size() > 200) tie.base.erase(0, tie.base.size() - 200);
    const std::string dir = directory_of(end);
    char* real = ::realpath(dir.empty() ? "." : dir.c_str(), nullptr);
    if (real == nullptr) return tie;
    std::uint32_t hash = 2166136261U;
    for (const char* c = real; *c != '\0'; ++c) {
        hash ^= static_cast<unsigned char>(*c);
        hash *= 16777619U;
    }
    std::free(real);
    char key[9];
    std::snprintf(key, sizeof key, "%08x", static_cast<unsigned>(hash));
    tie.key = key;
    return tie;
}

// The end of the name of a copy of that target: "KEY-NAME"; NAME alone,
// the form of the copies made before folders had a key, when the folder has
// none (such a copy is tied to no folder: see folderless_backups).
std::string backup_tail(const BackupTie& tie) { return tie.key.empty() ? tie.base : tie.key + "-" + tie.base; }

// BACKUP_PREFIX PID "-" TAIL, or with K >= 2 BACKUP_PREFIX PID "-" K "-" TAIL.
std::string backup_name_with(long pid, int k, const std::string& tail) {
    return std::string(BACKUP_PREFIX) + std::to_string(pid) + "-" + (k > 1 ? std::to_string(k) + "-" : "") + tail;
}

// Writes `old` to a new private file backup_copy_name(target, PID, 1) (where
// that is taken, K = 2 and so on) in the first place that takes it, synced;
// its path, or "" with errno set when no place took it.
std::string write_backup(const std::string& target, const std::string& old) {
    const std::string tail = backup_tail(backup_tie(target));
    int err = EACCES;
    for (const std::string& dir : backup_places()) {
        for (int k = 1; k <= 10; ++k) {
            const std::string path = dir + backup_name_with(::getpid(), k, tail);
            const int fd = g_file_layer.create(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                err = errno;
                if (err == EEXIST) continue;
                break;
            }
            bool ok = write_all(fd, old.data(), old.size()) && g_file_layer.sync(fd) == 0;
            if (!ok) err = errno;
            if (g_file_layer.close(fd) != 0 && ok) {
                ok = false;
                err = errno;
            }
            if (ok) {
                sync_directory(dir);
                return path;
            }
            ::unlink(path.c_str());
            break;
        }
    }
    errno = err;
    return "";
}

// The directory takes no new file: the file itself is rewritten. Its old
// content first goes to a backup copy, synced, which is removed only once
// the new content is synced, so that no kill at any point loses both; a
// failure writes the old content back as well and keeps the copy, named in
// `r.backup`. Without a copy the file is not touched (NO_BACKUP). A file
// nobody needs after a crash (REPLACE_NO_SYNC) gets no copy.
bool rewrite_in_place(const std::string& target, const FileContent& content, unsigned flags, ReplaceReport& r) {
    std::string old;
    if (!read_whole(target, old)) return false;
    const bool durable = (flags & REPLACE_NO_SYNC) == 0;
    std::string backup;
    if (durable) {
        backup = write_backup(target, old);
        if (backup.empty()) {
            r.failure = ReplaceFailure::NO_BACKUP;
            return false;
        }
    }
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        // Not truncated: the file is as it was and needs no copy.
        const int err = errno;
        if (!backup.empty()) ::unlink(backup.c_str());
        errno = err;
        return false;
    }
    r.failure = ReplaceFailure::IN_PLACE;
    bool ok = content.write(content.ctx, fd) && (!durable || g_file_layer.sync(fd) == 0);
    const int err = errno;
    if (!ok) {
        // Best effort: the old bytes had room before, so they should again.
        if (::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
            write_all(fd, old.data(), old.size());
            g_file_layer.sync(fd);
        }
    }
    // After a successful sync the bytes are on the disk whatever close says.
    g_file_layer.close(fd);
    if (ok) {
        if (!backup.empty()) ::unlink(backup.c_str());
        return true;
    }
    r.backup = backup;
    errno = err;
    return false;
}

bool replace_file_at(const char* path, const FileContent& content, ReplaceReport& r, unsigned flags);

// The process of the backup copy `name` when its name ends in `tail` (see
// backup_tail): the PID in BACKUP_PREFIX PID "-" tail or BACKUP_PREFIX PID
// "-" K "-" tail (K of one or two digits, as write_backup counts no further:
// a KEY is never taken for a K); 0 for another name.
pid_t backup_owner(const char* name, const std::string& tail) {
    const size_t plen = sizeof BACKUP_PREFIX - 1;
    if (std::strncmp(name, BACKUP_PREFIX, plen) != 0) return 0;
    const char* p = name + plen;
    long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && pid < 100000000) pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p != '-' || pid <= 0) return 0;
    ++p;
    if (tail == p) return static_cast<pid_t>(pid);
    const char* k = p;
    while (*p >= '0' && *p <= '9' && p - k < 2) ++p;
    if (p == k || *p != '-' || tail != p + 1) return 0;
    return static_cast<pid_t>(pid);
}

bool process_gone(pid_t pid) { return pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

// The copies named BACKUP_PREFIX PID ["-" K] "-" tail in the backup places,
// sorted (only those whose process is gone with `gone_only`).
std::vector<std::string> backups_ending_in(const std::string& tail, bool gone_only) {
    std::vector<std::string> found;
    for (const std::string& dir : backup_places()) {
        DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
        if (d == nullptr) continue;
        while (const dirent* e = ::readdir(d)) {
            const pid_t pid = backup_owner(e->d_name, tail);
            if (pid > 0 && (!gone_only || process_gone(pid))) found.emplace_back(dir + e->d_name);
        }
        ::closedir(d);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The bytes to a character device, which has nothing to replace.
bool write_device(const std::string& target, const FileContent& content) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = content.write(content.ctx, fd);
    const int err = errno;
    g_file_layer.close(fd);
    errno = err;
    return ok;
}

// The bytes of a buffer, for replace_file.
struct Buffer {
    const void* data;
    size_t size;
};
bool write_buffer(void* ctx, int fd) {
    const auto* b = static_cast<const Buffer*>(ctx);
    return write_all(fd, b->data, b->size);
}
}  // namespace

std::string backup_copy_name(const std::string& target, long pid, int k) {
    const BackupTie tie = backup_tie(target);
    return tie.base.empty() ? "" : backup_name_with(pid, k, backup_tail(tie));
}

std::vector<std::string> leftover_backups(const std::string& target, bool gone_only) {
    const BackupTie tie = backup_tie(target);
    // A folder that cannot be resolved has no copy tied to it.
    if (tie.key.empty() || tie.base.empty()) return {};
    return backups_ending_in(backup_tail(tie), gone_only);
}

std::vector<std::string> folderless_backups(const std::string& target) {
    const BackupTie tie = backup_tie(target);
    if (tie.base.empty()) return {};
    return backups_ending_in(tie.base, false);
}

void remove_leftover_backups(const std::string& target) {
    for (const std::string& name : leftover_backups(target, true)) {
        struct stat st{};
        if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(name.c_str());
    }
}

bool replace_file(const char* path, const void* data, size_t size, ReplaceReport* report, unsigned flags) {
    Buffer buffer{data, size};
    return replace_file_with(path, FileContent{write_buffer, &buffer}, report, flags);
}

namespace {
// A writer that throws (memory running out half-way through a compile) is
// taken for a failed write, so the steps after it put the old file back and
// remove the temporary one; its exception then goes on to the caller.
struct GuardedContent {
    const FileContent* content;
    std::exception_ptr thrown;
};
bool write_guarded(void* ctx, int fd) {
    auto* g = static_cast<GuardedContent*>(ctx);
    try {
        return g->content->write(g->content->ctx, fd);
    } catch (...) {
        g->thrown = std::current_exception();
        errno = EIO;
        return false;
    }
}
}  // namespace

bool replace_file_with(const char* path, const FileContent& content, ReplaceReport* report, unsigned flags) {
    ReplaceReport ignored;
    ReplaceReport& r = report != nullptr ? *report : ignored;
    r = ReplaceReport{};
    errno = 0;
    GuardedContent guarded{&content, nullptr};
    const bool ok = replace_file_at(path, FileContent{write_guarded, &guarded}, r, flags);
    if (guarded.thrown) std::rethrow_exception(guarded.thrown);
    if (ok) {
        r.failure = ReplaceFailure::NONE;
        return true;
    }
    r.error = errno != 0 ? errno : EIO;
    errno = r.error;
    return false;
}

namespace {
// The content into a temporary file beside `target`, synced, then renamed
// over it (`old`: what stands there now, nullptr for a new file); rewritten
// in place when the directory takes no new file.
bool replace_through_temporary(const std::string& target, const struct stat* old, const FileContent& content,
                               ReplaceReport& r, unsigned flags) {
    const std::string dir = directory_of(target);
    remove_stale_temporaries(dir, TEMP_PREFIX);
    PendingFile p;
    if (!pending_open(p, dir, TEMP_PREFIX, old != nullptr ? (old->st_mode & 07777) : new_file_mode())) {
        errno = p.error;
        if (p.error != EACCES && p.error != EPERM) return false;
        if (old == nullptr) {
            r.failure = ReplaceFailure::READ_ONLY_DIRECTORY;
            return false;
        }
        return rewrite_in_place(target, content, flags, r);
    }

    // The copy gets the old owner where the process may set it (a privileged
    // one); an ordinary user's copy stays theirs, so the result is not checked.
    if (old != nullptr && (old->st_uid != geteuid() || old->st_gid != getegid())) {
        static_cast<void>(fchown(p.fd, old->st_uid, old->st_gid) == 0);
        // fchown clears the set-id bits.
        fchmod(p.fd, old->st_mode & 07777);
    }
    bool ok = content.write(content.ctx, p.fd);
    ok = ok && ((flags & REPLACE_NO_SYNC) != 0 || g_file_layer.sync(p.fd) == 0);
    ok = ok && pending_name(p);
    int err = ok ? 0 : errno;  // the reason of the failed step, for the caller's message
    // The descriptor is gone after close whatever it returns.
    if (g_file_layer.close(p.fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && !pending_commit(p, target.c_str())) {
        ok = false;
        err = p.error;
    }
    if (!ok) {
        pending_discard(p);
        errno = err;
        return false;
    }
    if ((flags & REPLACE_NO_SYNC) == 0) sync_directory(dir);
    return true;
}

// The target of `path` checked (a device written as it is where the flags
// allow, anything else but a writable plain file or nothing refused), then
// replaced.
bool replace_file_at(const char* path, const FileContent& content, ReplaceReport& r, unsigned flags) {
    r.failure = ReplaceFailure::OTHER;
    std::string target;
    if (!resolve_links(path, target)) return false;

    struct stat old{};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;  // e.g. a path through a plain file
    // A descriptor link left at the end of the chain: an open pipe or
    // terminal (-o /dev/stdout), which a writer of devices writes as it is.
    struct stat own{};
    const bool descriptor = exists && lstat(target.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    if ((descriptor || (exists && S_ISCHR(old.st_mode))) && (flags & REPLACE_DEVICES) != 0)
        return write_device(target, content);
    if (descriptor) {
        errno = EINVAL;
        return false;
    }
    // Renaming over a device, a fifo or a directory would destroy it, and
    // renaming over a read-only file would bypass its protection.
    if (exists && !S_ISREG(old.st_mode)) {
        errno = S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    if (exists && access(target.c_str(), W_OK) != 0) return false;
    return replace_through_temporary(target, exists ? &old : nullptr, content, r, flags);
}
}  // namespace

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

const char* file_error_text(int err) { return err == EINVAL ? "not a regular file" : std::strerror(err); }

std::string replace_failure_text(const ReplaceReport& r) {
    if (r.failure == ReplaceFailure::NO_BACKUP)
        return std::string("no backup copy of the old content could be made (") + file_error_text(r.error) + ")";
    std::string text = file_error_text(r.error);
    if (r.failure == ReplaceFailure::IN_PLACE && !r.backup.empty())
        text += "; the old content is kept in " + r.backup;
    return text;
}
