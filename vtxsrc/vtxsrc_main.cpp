// vtxsrc: compiles, lists and rebuilds source files from the command line.
#include <csignal>

#include "vtxsrc/vtxsrc.h"

int main(int argc, char** argv) {
    // A write past the file-size limit then fails (EFBIG), which the verb
    // reports with the old file kept, instead of the signal ending the
    // program without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    return vtxsrc_run(argc, argv, stdout, stderr);
}
