/*
 * Calls vtxsrc_run inside the test process, with memory streams in place of its output files, and
 * builds page records to feed it.
 */
#include "support/vtxsrc_run.h"

#include <stdio.h>

#include <cstdlib>

#include "editor/line_store.h"
#include "vtxsrc/vtxsrc.h"

VtxsrcOutcome run_vtxsrc(std::vector<std::string> args) {
    args.insert(args.begin(), "vtxsrc");
    std::vector<const char*> argv;
    // These pointers reach into the strings of args, which must not change until the run is over.
    for (const std::string& a : args) argv.push_back(a.c_str());
    char* out_buf = nullptr;
    char* err_buf = nullptr;
    size_t out_len = 0, err_len = 0;
    FILE* out = open_memstream(&out_buf, &out_len);
    FILE* err = open_memstream(&err_buf, &err_len);
    VtxsrcOutcome r;
    r.status = vtxsrc_run(static_cast<int>(argv.size()), argv.data(), out, err);
    // Closing flushes the streams and settles the buffers and lengths, so it comes before the
    // copies.
    std::fclose(out);
    std::fclose(err);
    r.out.assign(out_buf, out_len);
    r.err.assign(err_buf, err_len);
    std::free(out_buf);
    std::free(err_buf);
    return r;
}

std::string source_records(const std::vector<std::string>& lines) {
    std::string out;
    for (std::string l : lines) {
        // Pads a short line and cuts a long one.
        l.resize(LINE_TEXT, ' ');
        out += l;
    }
    return out;
}
