#pragma once
// The import: a code file (the raw bytes a page sends to the terminal) turned
// back into source lines whose compiled codes draw the same screen on the
// terminal, cell for cell, cursor included. It inverts the rules of the line
// compiler: every line it writes is one those rules compile into exactly the
// bytes it stands for, so the page compiles back byte for byte, except that
// the terminal's eighth bit is dropped (the terminal never sees it). Lines
// hold 7-bit bytes, and the code page 437 letters and symbols the text rule
// sends through SS2 (é for 19 42 65). A photo keeps all eight bits: its
// bytes go in raw text lines, which send every byte as it is.
#include <array>
#include <cstddef>
#include <vector>

#include "editor/line_store_type.h"

// The most lines an imported page may take. The store holds lines 1..999,
// but a loaded document ends at line 999 at most and F7 leaves out the line
// at the document end: only a page of 998 lines or fewer compiles whole.
constexpr int IMPORT_MAX_LINES = LAST_SLOT - 1;

// How much of the page is written as keywords and one-code lines. The import
// takes the most readable style whose lines fit in IMPORT_MAX_LINES.
enum ImportStyle {
    IMPORT_READABLE,  // keywords, POS, REP, one "#" line per mosaic, text lines
    IMPORT_COMPACT,   // the same, but runs of mosaics go into text lines
    IMPORT_PACKED,    // every code in text lines of 24 (a lone line character or
                      // space as its keyword), "#8" for a double quote
};

using SourceLine = std::array<unsigned char, LINE_TEXT>;

struct ImportResult {
    bool ok;          // false: even packed, the page needs more than IMPORT_MAX_LINES lines
    int needed;       // lines of the chosen style, or of the packed style when !ok
    ImportStyle style;
    std::vector<SourceLine> lines;  // empty when !ok
};

// The page's lines in one given style, however many there are.
std::vector<SourceLine> import_lines(const unsigned char* bytes, size_t n, ImportStyle style);

// The page's lines in the most readable style that fits.
ImportResult import_page(const unsigned char* bytes, size_t n);
