// vtxsrc: compiles, lists and rebuilds source files from the command line.
#include "vtxsrc/vtxsrc.h"

int main(int argc, char** argv) { return vtxsrc_run(argc, argv, stdout, stderr); }
