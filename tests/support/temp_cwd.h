#pragma once
// A fresh directory under the system's temporary one, made the current
// directory for the life of the object and removed with all it holds
// afterwards, so that tests which write files run in parallel processes
// without meeting.
#include <sys/types.h>

#include <filesystem>

struct TempCwd {
    std::filesystem::path dir;
    std::filesystem::path previous;

    explicit TempCwd(const char* prefix);
    // Directories a test made read-only are opened up first, so that an
    // unprivileged run removes them too.
    ~TempCwd();
    TempCwd(const TempCwd&) = delete;
    TempCwd& operator=(const TempCwd&) = delete;
};

// The id of a process that has ended, for files named after a process that is gone.
pid_t ended_process();
