#pragma once
// The pages of a service's folder: which there are, and each one compiled as
// `vtxsrc compile` compiles it (F7's pass over the lines a load gives, from a
// fresh repeat state), with the cells its final screen shows.
//
// Compiling goes through the editor's own document and page pass: every
// global instance is reset first, as `vtxsrc compile` does, so this runs in
// vtxsrc and in tests, never under an open editor.
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/line_cells.h"
#include "output/line_params.h"

// The page names of a folder: each regular file NAME.src whose NAME can name
// a page, sorted. False (and `error` set) when the folder cannot be read.
bool service_folder_pages(const std::string& dir, std::vector<std::string>& names, std::string& error);

struct CompiledPage {
    bool ok = false;
    std::string error;           // when not ok: why, in English
    std::vector<uint8_t> codes;  // what the page sends
    int unmatched = 0;           // lines that match no rule (three beeps in the editor)
    int suspect = 0;             // lines whose fields the terminal cannot mean
    bool dropped = false;        // the file held more records than a load takes
};

// Compiles the page file `path`; a page past the page limits is refused.
CompiledPage compile_page_file(const std::string& path);

// Lines first..last of `doc` compiled in order from a fresh repeat state,
// as a page pass compiles them, without sending anything and without
// touching the editor: the codes a reader receives. Empty when the pass
// passes the page limits (`over` then set).
std::vector<uint8_t> compile_store_codes(const LineStore& doc, int first, int last, bool* over = nullptr);

// A page file read as a load reads it, into `doc` (blanked first): lines 1..,
// `last` the last record read. False when it cannot be opened or read.
bool read_page_store(const std::string& path, LineStore& doc, int& last);

// The cells of rows 00-24 that show something once `codes` are decoded from
// power-on: a character other than a space, or a mosaic with a block lit.
// Bit row * VTX_COLS + col - 1, as CellSet.
CellSet shown_cells(const std::vector<uint8_t>& codes);

// Seconds a page of `codes` takes at 1200 baud (10 bits a code).
inline double seconds_at_1200(uint64_t codes) { return static_cast<double>(codes) / CODES_PER_SECOND_1200; }
