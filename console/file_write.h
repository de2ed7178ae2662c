#pragma once
// How every program of the project writes a file, and opens one to read:
// the write-all loop, the open of a regular file that never blocks, and the
// replacement of a file that never leaves it half-written (a temporary file,
// fsync, rename; in place where the directory takes no new file). F10, F7,
// the screen dump, vtxsrc -o and vtxview --png all go through it, so a
// symbolic link, a FIFO, a directory, a read-only directory or a full disk
// meets the same rule in each.
//
// Symbolic links are followed to the file they lead to, which is the one
// replaced; the link stays. A dangling link names the file to create: it is
// written there and the link then leads to it. A link of /proc that leads
// to an open pipe or socket (/dev/stdout in a pipeline) names no file: it is
// written as a device is, or refused.
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// The POSIX calls the source-file commands go through. Tests replace single
// entries to make one step fail; reset_file_layer puts the real calls back.
struct FileLayer {
    // An unnamed file in directory `dir` (O_TMPFILE), -1 where the file
    // system has none; and the name given to such a file once complete.
    int (*open_anonymous)(const char* dir, mode_t mode);
    int (*link_anonymous)(int fd, const char* name);
    int (*make_temp)(char* name_template);  // mkstemp
    ssize_t (*write)(int fd, const void* data, size_t size);
    ssize_t (*read)(int fd, void* data, size_t size);
    int (*sync)(int fd);  // fsync
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    // open(2) with O_CREAT | O_EXCL: the backup copy of a rewrite in place.
    int (*create)(const char* path, int flags, mode_t mode);
};

extern FileLayer g_file_layer;
void reset_file_layer();

struct ReadResult {
    size_t count;  // bytes stored, also those read before an error
    bool failed;   // a read error (not the end of the file) stopped the read
};

// Follows the symbolic links of the final component of `path` to the name of
// the file they lead to (which need not exist yet); a path that is no link
// comes back as it is. A link of /proc whose text does not name the open
// file it leads to (a pipe, a socket, a deleted file) ends the chain: it
// comes back itself. False for a chain that is too long or a loop (errno
// ELOOP), or a link that cannot be read.
bool resolve_links(const char* path, std::string& out);

// Opens `path` for reading when it is a regular file (after its links);
// anything else gives -1 with errno set, and never blocks: a FIFO or a
// device named as a page would otherwise wait for a writer or never end.
int open_regular_file(const char* path);

// Writes all of `data[0..size)`, retrying short writes and EINTR; false on
// any other failure (errno says why). Async-signal-safe.
bool write_all(int fd, const void* data, size_t size);

// Reads until `size` bytes are stored, the file ends or a read fails.
ReadResult read_full(int fd, unsigned char* data, size_t size);

// A file being written that shows under its final name only once complete,
// and that no kill leaves behind: where the file system allows it, it has no
// name at all until it is complete (O_TMPFILE), and is then linked under a
// temporary name and renamed over the target at once. Elsewhere it is a named
// temporary file from the start, PREFIX PID "-" XXXXXX, so that the next
// save or F7 in that directory, finding one whose process is gone, removes
// it (remove_stale_temporaries).
struct PendingFile {
    int fd = -1;
    bool anonymous = false;
    bool named = false;    // `temp` exists on disk
    std::string temp;      // the temporary name
    int error = 0;         // errno of the failure that stopped it
};

// Opens a pending file in directory `dir` ("" or ending in '/') with the
// permission bits `mode`. False with `error` set when none can be made.
bool pending_open(PendingFile& p, const std::string& dir, const char* prefix, mode_t mode);
// Gives a complete pending file its temporary name, while its descriptor is
// still open (an anonymous file is linked; a named one has one already).
bool pending_name(PendingFile& p);
// Renames the named pending file over `target`; false on failure.
bool pending_commit(PendingFile& p, const char* target);
// Removes the temporary name, if there is one. The descriptor is the caller's.
void pending_discard(PendingFile& p);

// Removes the temporary files PREFIX PID "-" XXXXXX in `dir` whose process
// has ended (a save or F7 killed half-way); those of running processes, of
// this one and of other users stay.
void remove_stale_temporaries(const std::string& dir, const char* prefix);

// The directory part of `path` with its final slash ("" for a bare name).
std::string directory_of(const std::string& path);

// Why replace_file failed, beyond a beep.
enum class ReplaceFailure {
    NONE,
    OTHER,
    // No temporary file can be made in the directory (it is read-only) and
    // there is no file there to write in place.
    READ_ONLY_DIRECTORY,
    // The file would be written in place, but no backup copy of its old
    // content could be written: it was left as it was.
    NO_BACKUP,
    // Writing the file in place failed; the old content was written back
    // and its backup copy kept (`backup`).
    IN_PLACE,
};

enum ReplaceFlags : unsigned {
    // No fsync: a file nobody needs after a crash (the screen dump, written
    // before every key read).
    REPLACE_NO_SYNC = 1,
    // A character device (/dev/null, a terminal) in the file's place, or an
    // open pipe named through /proc (/dev/stdout), is written as it is, as a
    // shell's redirection would; without this flag it is refused like a FIFO
    // or a directory.
    REPLACE_DEVICES = 2,
};

struct ReplaceReport {
    ReplaceFailure failure = ReplaceFailure::NONE;
    int error = 0;       // errno of the step that failed
    std::string backup;  // IN_PLACE: the backup copy of the old content
};

// Gives the file `path` the content `data[0..size)`, or leaves everything as
// it was and returns false.
//
// The bytes go to a pending file in the target's directory, which is
// flushed to the disk and then renamed over the target, so a failure at any
// step (creating, writing, syncing, closing, renaming) leaves the old file
// byte for byte and leaves no temporary file. A symbolic link keeps
// pointing where it did: the file at the end of its chain is the one
// replaced. The replaced file keeps its permission bits (and its owner where
// the process may set it); a new file gets 0666 less the umask. A target
// that exists but is not a regular file, or that this user may not write, is
// refused. On failure errno says why (EISDIR or EINVAL for a target that is
// no regular file).
//
// A writable file in a directory that takes no new file is written in
// place instead. Its old content first goes to a backup copy (private,
// created exclusively), named by backup_copy_name, in the first of the
// places of the rescue files that takes it: the current directory, $HOME,
// $TMPDIR, /tmp. The copy is synced before the file is truncated, and
// removed once the new content is synced; when writing in place fails the
// old content is written back and the copy stays. So no kill at any point
// loses both. `report`, when given, says what stopped a failed replacement.
bool replace_file(const char* path, const void* data, size_t size, ReplaceReport* report = nullptr,
                  unsigned flags = 0);

// Content written as it is made rather than held in memory (a compile's
// codes as its pass sends them): `write` is called once, with the descriptor
// of the file to fill (the pending file, the file rewritten in place or the
// device), and returns false with errno set when it could not write it all.
struct FileContent {
    bool (*write)(void* ctx, int fd);
    void* ctx;
};
// replace_file for such content, with the same rules: a failure of `write`
// leaves the old file as it was and no temporary file. So does an exception
// thrown by `write`, which then goes on to the caller.
bool replace_file_with(const char* path, const FileContent& content, ReplaceReport* report = nullptr,
                       unsigned flags = 0);

// The file name of the backup copy that process `pid` makes of `target`,
// its K-th when the names before are taken: "vtxed-backup-PID-KEY-NAME",
// then "vtxed-backup-PID-K-KEY-NAME" for K = 2 to 10. NAME is the file name
// at the end of the target's links (its last 200 bytes), KEY 8 hex digits,
// the FNV-1a 32 hash of the absolute path of that file's folder with every
// link resolved: the copy is tied to that file, by folder as well as by name.
// A folder that cannot be resolved gives "vtxed-backup-PID-NAME", the form of
// the copies made before the key, which belong to no known folder. "" for a
// target with no file name.
std::string backup_copy_name(const std::string& target, long pid, int k = 1);

// The backup copies of `target` left in the places the copies go (a kill
// during a rewrite in place leaves one, which holds the old content): those
// backup_copy_name gives for it whatever the PID and K, sorted. With
// `gone_only`, only those whose process is gone for sure (not this one,
// which removes its own).
std::vector<std::string> leftover_backups(const std::string& target, bool gone_only);
// The copies in the form without a folder's key, "vtxed-backup-PID-NAME" and
// "vtxed-backup-PID-K-NAME", of the target's NAME, sorted: made for a file of
// that name in a folder nobody can tell, this target's or another's.
std::vector<std::string> folderless_backups(const std::string& target);
// Removes the copies of `target` (leftover_backups, never folderless ones)
// whose process is gone (they are of no use once the target is saved whole
// again) and that belong to this user.
void remove_leftover_backups(const std::string& target);

// The English reason for a failed read or write, for messages on standard
// error: the system's text, but "not a regular file" for the EINVAL with
// which a FIFO, a device or a socket is refused.
const char* file_error_text(int err);

// Why replace_file failed, in English for standard error: the reason, and
// the backup copy that holds the old content where a rewrite in place kept
// one ("No space left on device; the old content is kept in PATH").
std::string replace_failure_text(const ReplaceReport& r);
