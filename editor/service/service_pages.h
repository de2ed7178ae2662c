#pragma once
// The pages of a service's folder: which there are, and each one compiled as
// `vtxsrc compile` compiles it (F7's pass over the lines a load gives, from a
// fresh repeat state), with the cells its final screen shows.
//
// Nothing here touches the editor's document or sends anything: the lines
// are compiled from a store of their own with a fresh repeat state, so the
// editor itself can check its pages' service.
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

// Compiles the page file `path` as `vtxsrc compile` does (lines 1 to the
// last record, line 999 left out as F7 leaves it); a page past the page
// limits is refused.
CompiledPage compile_page_file(const std::string& path);
// Lines 1..last of `doc` compiled the same way (`label` names it in errors).
CompiledPage compile_page_store(const LineStore& doc, int last, const std::string& label);

// Lines first..last of `doc` compiled in order from a fresh repeat state,
// as a page pass compiles them, without sending anything and without
// touching the editor: the codes a reader receives. Empty when the pass
// passes the page limits (`over` then set).
std::vector<uint8_t> compile_store_codes(const LineStore& doc, int first, int last, bool* over = nullptr);

// A page file read as a load reads it, into `doc` (blanked first): lines 1..,
// `last` the last record read. False when it cannot be opened or read.
bool read_page_store(const std::string& path, LineStore& doc, int& last, bool* dropped = nullptr);

// The cells of rows 00-24 that show something once `codes` are decoded from
// power-on: a character other than a space, or a mosaic with a block lit.
// Bit row * VTX_COLS + col - 1, as CellSet.
CellSet shown_cells(const std::vector<uint8_t>& codes);

// Seconds a page of `codes` takes at `baud` (10 bits a code).
inline double seconds_at(uint64_t codes, int baud) { return static_cast<double>(codes) / codes_per_second(baud); }
inline double seconds_at_1200(uint64_t codes) { return seconds_at(codes, 1200); }
