/*
 * Moves the whole process into a new temporary directory and back, and supplies the id of a
 * finished child.
 */
#include "support/temp_cwd.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace fs = std::filesystem;

TempCwd::TempCwd(const char* prefix) {
    previous = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(tmpl.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp " << tmpl << " failed";
        return;
    }
    dir = tmpl;
    fs::current_path(dir);
}

TempCwd::~TempCwd() {
    std::error_code ec;
    fs::current_path(previous, ec);
    // Empty when mkdtemp failed: there is nothing to remove.
    if (dir.empty()) return;
    for (const auto& e : fs::recursive_directory_iterator(dir, ec))
        if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
}

pid_t ended_process() {
    const pid_t pid = fork();
    // _exit leaves the stdio buffers copied from the parent unflushed.
    if (pid == 0) _exit(0);
    int status = 0;
    // Reaping the child releases its id; a zombie would still hold it.
    waitpid(pid, &status, 0);
    return pid;
}
