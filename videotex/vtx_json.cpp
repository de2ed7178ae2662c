/*
 * Serialises a screen to JSON by appending text to one growing string, with no JSON library behind
 * it. vtx_json writes the outer braces and keys and passes the string by reference to the helpers,
 * which append in place, so the order of the calls is the order of the output. Cells are read
 * through vtx_resolve_row, a row at a time, while the downloaded glyphs are read straight from the
 * model. Each list writes its own separators, so no comma follows a last element.
 */
#include "videotex/vtx_json.h"

#include <utility>

#include "videotex/vtx_chars.h"

namespace {

const char* bool_text(bool b) { return b ? "true" : "false"; }

// The drcs flag is tested first: a downloaded mosaic gives G'1, and a downloaded cell of any other
// set gives G'0.
const char* set_name(uint8_t set, bool drcs) {
    if (drcs) return set == VTX_G1 ? "G'1" : "G'0";
    switch (set) {
    case VTX_G1: return "G1";
    case VTX_G2: return "G2";
    default: return "G0";
    }
}

const char* size_name(uint8_t size) {
    switch (size) {
    case VTX_HEIGHT: return "height";
    case VTX_WIDTH: return "width";
    case VTX_DOUBLE: return "double";
    default: return "normal";
    }
}

// Escapes only the quote and the backslash. Bytes of a multi-byte UTF-8 character are all 0x80 or
// above, so they match neither and pass through whole.
void append_string(std::string& out, const std::string& utf8) {
    out += '"';
    for (const char ch : utf8) {
        if (ch == '"' || ch == '\\') out += '\\';
        out += ch;
    }
    out += '"';
}

// {"first", "last", "format", "cut"} of each photo the stream carries.
void append_photos(std::string& out, const std::vector<VtxPhoto>& photos) {
    for (size_t i = 0; i < photos.size(); ++i) {
        const VtxPhoto& p = photos[i];
        out += i > 0 ? ", " : "";
        // end is one past the photo's last byte: begin 10 and end 15 give first 10, last 14.
        out += "{\"first\": " + std::to_string(p.begin) + ", \"last\": " + std::to_string(p.end - 1) +
               ", \"format\": ";
        append_string(out, p.format);
        out += ", \"cut\": ";
        out += bool_text(p.cut);
        out += "}";
    }
}

void append_cell(std::string& out, const VtxShown& cell) {
    out += "{\"ch\": ";
    append_string(out, vtx_cell_utf8(cell));
    out += ", \"code\": " + std::to_string(cell.code);
    out += ", \"set\": \"";
    out += set_name(cell.set, cell.drcs);
    out += '"';
    // The key is absent from other cells, so a reader has to test for it.
    if (cell.drcs) out += ", \"glyph\": " + std::to_string(cell.code);
    out += ", \"fg\": " + std::to_string(cell.fg) + ", \"bg\": " + std::to_string(cell.bg);
    const std::pair<const char*, bool> flags[] = {{"flash", cell.flash},
                                                  {"underline", cell.underline},
                                                  {"inverse", cell.inverse},
                                                  {"conceal", cell.conceal},
                                                  {"separated", cell.separated}};
    for (const auto& [name, on] : flags) {
        out += ", \"";
        out += name;
        out += "\": ";
        out += bool_text(on);
    }
    out += ", \"size\": \"";
    out += size_name(cell.size);
    out += "\"}";
}

// Each set's downloaded glyphs: {"code", "rows": 10 integers}.
void append_drcs(std::string& out, const VtxScreen& s) {
    for (int set = 0; set < VTX_DRCS_SETS; ++set) {
        out += set == 0 ? "\"G'0\": [" : ",\n          \"G'1\": [";
        // Undefined slots are skipped, so the first glyph written may have any index; this flag,
        // not i, decides the comma.
        bool first = true;
        for (int i = 0; i < VTX_DRCS_COUNT; ++i) {
            if (!s.drcs.defined[set][i]) continue;
            out += first ? "\n   " : ",\n   ";
            first = false;
            // Slot 0 is code 33 (0x21) and slot 93 is code 126 (0x7E).
            out += "{\"code\": " + std::to_string(VTX_DRCS_FIRST + i) + ", \"rows\": [";
            for (int r = 0; r < VTX_DRCS_ROWS; ++r) {
                if (r > 0) out += ", ";
                out += std::to_string(s.drcs.glyph[set][i][r]);
            }
            out += "]}";
        }
        out += "]";
    }
}

}  // namespace

std::string vtx_json(const VtxScreen& s, const std::vector<VtxPhoto>& photos) {
    std::string out;
    out += "{\"cursor\": {\"row\": " + std::to_string(s.row) + ", \"col\": " + std::to_string(s.col) +
           ", \"visible\": " + bool_text(s.cursor_on) + "},\n \"roll\": " + bool_text(s.roll) + ",\n \"photo\": [";
    append_photos(out, photos);
    out += "],\n \"rows\": [\n";
    // One buffer serves all rows: each pass refills it before its cells are read.
    VtxShown row[VTX_COLS];
    for (int r = 0; r < VTX_ROWS; ++r) {
        vtx_resolve_row(s, r, row);
        out += "  [";
        for (int c = 0; c < VTX_COLS; ++c) {
            if (c > 0) out += ",\n   ";
            append_cell(out, row[c]);
        }
        out += r + 1 < VTX_ROWS ? "],\n" : "]\n";
    }
    out += " ],\n \"drcs\": {";
    append_drcs(out, s);
    out += "}}\n";
    return out;
}
