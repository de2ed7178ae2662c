#pragma once
// The file access of the source-file commands: whole-record reads, and the
// replacement of a file that never leaves it half-written. F7 shares the
// resolution of symbolic links for its code file.
#include <sys/types.h>

#include <cstddef>
#include <string>

// The POSIX calls the source-file commands go through. Tests replace single
// entries to make one step fail; reset_file_layer puts the real calls back.
struct FileLayer {
    int (*make_temp)(char* name_template);  // mkstemp
    ssize_t (*write)(int fd, const void* data, size_t size);
    ssize_t (*read)(int fd, void* data, size_t size);
    int (*sync)(int fd);  // fsync
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
};

extern FileLayer g_file_layer;
void reset_file_layer();

struct ReadResult {
    size_t count;  // bytes stored, also those read before an error
    bool failed;   // a read error (not the end of the file) stopped the read
};

// Follows the symbolic links of the final component of `path` to the name of
// the file they lead to (which need not exist yet); a path that is no link
// comes back as it is. False for a chain that is too long or a loop.
bool resolve_links(const char* path, std::string& out);

// Opens `path` for reading when it is a regular file (after its links);
// anything else gives -1 with errno set, and never blocks: a FIFO or a
// device named as a page would otherwise wait for a writer or never end.
int open_regular_file(const char* path);

// Writes all of `data[0..size)`, retrying short writes and EINTR; false on
// any other failure.
bool write_all(int fd, const unsigned char* data, size_t size);

// Reads until `size` bytes are stored, the file ends or a read fails.
ReadResult read_full(int fd, unsigned char* data, size_t size);

// Gives the file `path` the content `data[0..size)`, or leaves everything as
// it was and returns false.
//
// The bytes go to a temporary file in the target's directory, which is
// flushed to the disk and then renamed over the target, so a failure at any
// step (creating, writing, syncing, closing, renaming) leaves the old file
// byte for byte and removes the temporary file. A symbolic link keeps
// pointing where it did: the file at the end of its chain is the one
// replaced. The replaced file keeps its permission bits (and its owner where
// the process may set it); a new file gets 0666 less the umask. A target
// that exists but is not a regular file, or that this user may not write, is
// refused. On failure errno says why (EISDIR or EINVAL for a target that is
// no regular file).
bool replace_file(const char* path, const unsigned char* data, size_t size);
