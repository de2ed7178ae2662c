#pragma once
// vtxsrc run in process, as its tests call it: the arguments after the program's name, the
// status and what it wrote on standard output and standard error.
#include <string>
#include <vector>

struct VtxsrcOutcome {
    int status = 0;
    std::string out;
    std::string err;
};

VtxsrcOutcome run_vtxsrc(std::vector<std::string> args);

// Source lines as the 25-byte records of a page file.
std::string source_records(const std::vector<std::string>& lines);
