// The built-in terminal's decoder and screen model: bytes of the line in,
// resolved cells out.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "videotex/vtx_chars.h"
#include "videotex/vtx_codes.h"
#include "videotex/vtx_model.h"
#include "videotex/vtx_render.h"

namespace {

using Bytes = std::vector<uint8_t>;


VtxDecoder decode(const Bytes& in) {
    VtxDecoder d;
    vtx_reset(d);
    vtx_feed(d, in.data(), in.size());
    return d;
}

VtxShown shown(const VtxScreen& s, int row, int col) {
    VtxShown r[VTX_COLS];
    vtx_resolve_row(s, row, r);
    return r[col - 1];
}

// The kind, attributes and size of a resolved cell as letters: M mosaic,
// D delimiter (neither: text); f flash, u underline, i inverse, c conceal,
// s separated; h double height, w double width, d double size.
std::string flags(const VtxShown& c) {
    std::string f;
    if (c.kind == VTX_MOSAIC) f += 'M';
    if (c.kind == VTX_DELIM) f += 'D';
    if (c.flash) f += 'f';
    if (c.underline) f += 'u';
    if (c.inverse) f += 'i';
    if (c.conceal) f += 'c';
    if (c.separated) f += 's';
    if (c.size == VTX_HEIGHT) f += 'h';
    if (c.size == VTX_WIDTH) f += 'w';
    if (c.size == VTX_DOUBLE) f += 'd';
    return f;
}

struct CellWant {
    int row, col;
    const char* ch;     // UTF-8 of what the cell shows
    int fg, bg;         // -1: not checked
    const char* flags;  // nullptr: not checked
};

struct DecodeCase {
    const char* name;
    Bytes in;
    std::vector<CellWant> cells;
    int row, col;  // the cursor afterwards; row -1: not checked
};

const DecodeCase kCases[] = {
    // The cases of the terminal's documentation.
    {"us_positions", {US, 0x45, 0x59, 'A'}, {{5, 25, "A", 7, 0, ""}}, 5, 26},
    {"wrap_at_24_40_page_mode", {US, 0x58, 0x68, 'A', 'B'}, {{24, 40, "A", 7, 0, ""}, {1, 1, "B", 7, 0, ""}}, 1, 2},
    {"zone_background_after_space",
     {ESC, 0x54, 'A', 'B', 0x20, 'C'},
     {{1, 1, "A", 7, 0, ""}, {1, 2, "B", 7, 0, ""}, {1, 3, " ", 7, 4, "D"}, {1, 4, "C", 7, 4, ""}},
     1, 5},
    {"mosaic_background_reaches_text", {SO, ESC, 0x51, 0x20, SI, 'X'}, {{1, 1, " ", 7, 1, "M"}, {1, 2, "X", 7, 1, ""}}, 1, 3},
    {"conceal_zone", {ESC, 0x58, 0x20, 'x'}, {{1, 1, " ", 7, 0, "D"}, {1, 2, "x", 7, 0, "c"}}, 1, 3},
    {"rep_space", {0x20, REP, 0x4A}, {{1, 1, " ", 7, 0, ""}, {1, 11, " ", 7, 0, ""}, {1, 12, " ", 7, 0, "M"}}, 1, 12},
    {"rep_mosaics_take_current_colour",
     {SO, ESC, 0x42, 0x5F, ESC, 0x41, REP, 0x4A, ESC, 0x42, REP, 0x4C},
     {{1, 1, "\u2588", 2, 0, "M"}, {1, 2, "\u2588", 1, 0, "M"}, {1, 11, "\u2588", 1, 0, "M"},
      {1, 12, "\u2588", 2, 0, "M"}, {1, 23, "\u2588", 2, 0, "M"}},
     1, 24},
    {"rep_then_c0", {'A', REP, LF, 'B'}, {{1, 1, "A", 7, 0, ""}, {1, 2, " ", 7, 0, "M"}, {2, 2, "B", 7, 0, ""}}, 2, 3},
    {"double_size_placement",
     {US, 0x45, 0x41, ESC, 0x4F, 'A'},
     {{4, 1, "A", 7, 0, "d"}, {4, 2, "A", 7, 0, "d"}, {5, 1, "A", 7, 0, "d"}, {5, 2, "A", 7, 0, "d"}},
     5, 3},

    // Delimiters and zones.
    {"only_first_space_is_delimiter",
     {ESC, 0x5A, 0x20, 0x20, 'A'},
     {{1, 1, " ", 7, 0, "D"}, {1, 2, " ", 7, 0, "u"}, {1, 3, "A", 7, 0, "u"}},
     1, 4},
    {"delimiter_even_if_nothing_changed", {ESC, 0x50, 0x20, 0x20}, {{1, 1, " ", 7, 0, "D"}, {1, 2, " ", 7, 0, ""}}, 1, 3},
    // Only a zone attribute (background, lining, conceal) arms a delimiter:
    // after a colour, flash, size or inverse alone a space is a plain space
    // of the zone it lands in.
    {"colour_alone_arms_no_delimiter",
     {SO, ESC, 0x53, 0x20, US, 0x41, 0x42, ESC, 0x41, 'A', 0x20, 'B'},
     {{1, 1, " ", 7, 3, "M"}, {1, 2, "A", 1, 3, ""}, {1, 3, " ", 1, 3, ""}, {1, 4, "B", 1, 3, ""}},
     1, 5},
    {"flash_size_inverse_arm_no_delimiter",
     {ESC, 0x54, 0x20, ESC, 0x48, 0x20, ESC, 0x4E, 0x20, ESC, 0x5D, 0x20},
     {{1, 1, " ", 7, 4, "D"}, {1, 2, " ", 7, 4, ""}, {1, 3, " ", 7, 4, "w"}, {1, 5, " ", 7, 4, "iw"}},
     1, 7},
    {"lining_and_conceal_arm_a_delimiter",
     {'A', ESC, 0x5A, 0x20, 'B', ESC, 0x58, 0x20, 'C', ESC, 0x5F, 0x20, 'D'},
     {{1, 2, " ", 7, 0, "D"}, {1, 3, "B", 7, 0, "u"}, {1, 4, " ", 7, 0, "D"}, {1, 5, "C", 7, 0, "uc"},
      {1, 6, " ", 7, 0, "Dc"}, {1, 7, "D", 7, 0, "u"}},
     1, 8},
    // A background given in G1 is taken by the mosaics at once; it is not
    // left waiting for a later G0 space.
    {"g1_background_not_left_waiting",
     {SO, ESC, 0x54, 0x7F, SI, 'A', 0x20, 'B'},
     {{1, 1, "\u2588", 7, 4, "M"}, {1, 2, "A", 7, 4, ""}, {1, 3, " ", 7, 4, ""}, {1, 4, "B", 7, 4, ""}},
     1, 5},
    // A mosaic validates a waiting background; the next space delimits only
    // when an underline or conceal still waits.
    {"mosaic_validates_waiting_background",
     {ESC, 0x52, SO, 0x7F, SI, 0x20, 'A', ESC, 0x53, ESC, 0x58, SO, 0x7F, SI, 0x20, 'B'},
     {{1, 1, "\u2588", 7, 2, "M"}, {1, 2, " ", 7, 2, ""}, {1, 4, "\u2588", 7, 3, "M"}, {1, 5, " ", 7, 3, "D"},
      {1, 6, "B", 7, 3, "c"}},
     1, 7},
    {"text_before_delimiter_keeps_old_zone",
     {ESC, 0x5A, 0x20, 'A', ESC, 0x59, ESC, 0x52, 'B', 0x20, 'C'},
     {{1, 2, "A", 7, 0, "u"}, {1, 3, "B", 7, 0, "u"}, {1, 4, " ", 7, 2, "D"}, {1, 5, "C", 7, 2, ""}},
     1, 6},
    {"mosaic_delimits_background_only",
     {ESC, 0x58, ESC, 0x54, SO, 0x61, SI, 'B', 0x20, 'C'},
     {{1, 1, "\U0001FB1F", 7, 4, "M"}, {1, 2, "B", 7, 4, ""}, {1, 3, " ", 7, 4, "D"}, {1, 4, "C", 7, 4, "c"}},
     1, 5},
    {"mosaic_ends_underline", {ESC, 0x5A, 0x20, 'A', SO, 0x20, SI, 'B'}, {{1, 2, "A", 7, 0, "u"}, {1, 4, "B", 7, 0, ""}}, 1, 5},
    {"writing_over_delimiter_cancels_it",
     {ESC, 0x54, 'A', 0x20, 'B', CR, 'x', 'y'},
     {{1, 1, "x", 7, 0, ""}, {1, 2, "y", 7, 0, ""}, {1, 3, "B", 7, 0, ""}},
     1, 3},
    {"moved_text_takes_landing_zone",
     {ESC, 0x54, 0x20, 'A', 'B', 'C', 'D', US, 0x41, 0x44, 'Z', US, 0x42, 0x41, 'x'},
     {{1, 4, "Z", 7, 4, ""}, {2, 1, "x", 7, 0, ""}},
     2, 2},
    {"space_and_delimiter_never_flash",
     {ESC, 0x48, 0x20, 'A', 0x20, ESC, 0x54, 0x20},
     {{1, 1, " ", 7, 0, ""}, {1, 2, "A", 7, 0, "f"}, {1, 3, " ", 7, 0, ""}, {1, 4, " ", 7, 4, "D"}},
     1, 5},
    {"inverse_text", {ESC, 0x5D, 'A', ESC, 0x5C, 'B'}, {{1, 1, "A", 7, 0, "i"}, {1, 2, "B", 7, 0, ""}}, 1, 3},
    {"g1_background_at_once", {SO, ESC, 0x54, 0x7F, ESC, 0x5A, 0x7F}, {{1, 1, "\u2588", 7, 4, "M"}, {1, 2, "\u2588", 7, 4, "Ms"}}, 1, 3},
    {"g1_refuses_size_and_inverse", {SO, ESC, 0x4E, ESC, 0x5D, 0x7F}, {{1, 1, "\u2588", 7, 0, "M"}}, 1, 2},
    {"so_cancels_size_and_inverse", {ESC, 0x4E, ESC, 0x5D, SO, SI, 'A'}, {{1, 1, "A", 7, 0, ""}}, 1, 2},
    // Decision: SI resets size and inverse even when G0 was already selected.
    {"si_resets_size_and_inverse", {ESC, 0x4E, ESC, 0x5D, SI, 'A'}, {{1, 1, "A", 7, 0, ""}, {1, 2, " ", 7, 0, "M"}}, 1, 2},
    // Decision: SS2 in G1 draws a G2 text cell and leaves G1 selected.
    {"ss2_in_g1", {SO, SS2, 0x23, 0x7F}, {{1, 1, "\u00a3", 7, 0, ""}, {1, 2, "\u2588", 7, 0, "M"}}, 1, 3},
    {"so_drops_waiting_underline", {ESC, 0x5A, SO, SI, 0x20, 'A'}, {{1, 1, " ", 7, 0, "D"}, {1, 2, "A", 7, 0, ""}}, 1, 3},
    {"background_and_conceal_survive_so_si",
     {ESC, 0x54, ESC, 0x58, SO, SI, 0x20, 'x'},
     {{1, 1, " ", 7, 4, "D"}, {1, 2, "x", 7, 4, "c"}},
     1, 3},
    {"si_ends_separated", {SO, ESC, 0x5A, 0x7F, SI, SO, 0x7F}, {{1, 1, "\u2588", 7, 0, "Ms"}, {1, 2, "\u2588", 7, 0, "M"}}, 1, 3},

    // US, RS and FF reset the attributes; positioning errors.
    {"us_resets_attributes",
     {ESC, 0x41, ESC, 0x48, ESC, 0x5D, 'A', SO, ESC, 0x54, US, 0x42, 0x41, 'b', 0x20, 'c'},
     {{1, 1, "A", 1, 0, "fi"}, {2, 1, "b", 7, 0, ""}, {2, 2, " ", 7, 0, ""}, {2, 3, "c", 7, 0, ""}},
     2, 4},
    {"rs_resets_and_homes", {US, 0x45, 0x45, ESC, 0x41, SO, RS, 'a'}, {{1, 1, "a", 7, 0, ""}}, 1, 2},
    {"ff_clears_and_resets",
     {US, 0x40, 0x41, 'Z', LF, 'A', ESC, 0x41, FF, 'B'},
     {{0, 1, "Z", 7, 0, ""}, {1, 1, "B", 7, 0, ""}, {1, 2, " ", 7, 0, "M"}},
     1, 2},
    {"us_off_grid_ignored",
     {'A', US, 0x59, 0x41, 'B', US, 0x45, 0x69, 'C', US, 0x45, 0x40, 'D'},
     {{1, 2, "B", 7, 0, ""}, {1, 3, "C", 7, 0, ""}, {1, 4, "D", 7, 0, ""}},
     1, 5},
    {"us_old_form", {US, 0x31, 0x32, 'A'}, {{12, 1, "A", 7, 0, ""}}, 12, 2},
    {"us_old_form_row_24", {US, 0x32, 0x34, 'A'}, {{24, 1, "A", 7, 0, ""}}, 24, 2},
    {"us_old_form_off_grid_ignored", {'A', US, 0x32, 0x35, 'B', US, 0x39, 0x39, 'C'}, {{1, 2, "B", 7, 0, ""}, {1, 3, "C", 7, 0, ""}}, 1, 4},
    // US 0x30 0x30 enters row 00 as US 0x40 0x41 does: cursor and attributes
    // saved, LF restores them.
    {"us_old_form_row_00",
     {US, 0x43, 0x45, ESC, 0x42, 'A', US, 0x30, 0x30, 'Z', 'Y', LF, 'B'},
     {{0, 1, "Z", 7, 0, ""}, {0, 2, "Y", 7, 0, ""}, {3, 6, "B", 2, 0, ""}, {1, 1, " ", 7, 0, "M"}},
     3, 7},

    // Row 00.
    {"row00_saves_and_lf_restores",
     {US, 0x43, 0x45, ESC, 0x41, 'A', US, 0x40, 0x41, 'Z', LF, 'B'},
     {{3, 5, "A", 1, 0, ""}, {0, 1, "Z", 7, 0, ""}, {3, 6, "B", 1, 0, ""}},
     3, 7},
    {"row00_no_wrap", {US, 0x40, 0x66, 'A', 'B', 'C', 'D'}, {{0, 38, "A", 7, 0, ""}, {0, 39, "B", 7, 0, ""}, {0, 40, "D", 7, 0, ""}}, 0, 40},
    {"row00_vt_does_nothing", {US, 0x40, 0x45, VT, 'A'}, {{0, 5, "A", 7, 0, ""}}, 0, 6},
    {"row00_refuses_sizes", {US, 0x40, 0x41, ESC, 0x4F, 'A', ESC, 0x4E, 'B'}, {{0, 1, "A", 7, 0, ""}, {0, 2, "B", 7, 0, ""}}, 0, 3},
    {"row00_left_by_us", {US, 0x45, 0x45, US, 0x40, 0x41, US, 0x42, 0x41, LF, 'A'}, {{3, 1, "A", 7, 0, ""}}, 3, 2},
    {"row00_left_by_rs_without_restoring", {US, 0x45, 0x45, ESC, 0x41, US, 0x40, 0x41, RS, 'a', LF, 'b'},
     {{1, 1, "a", 7, 0, ""}, {2, 2, "b", 7, 0, ""}}, 2, 3},
    {"row00_bs_ht_stay_in_row",
     {US, 0x40, 0x41, BS, 'A', US, 0x40, 0x68, HT, 'B'},
     {{0, 1, "A", 7, 0, ""}, {0, 40, "B", 7, 0, ""}},
     0, 40},

    // Sizes.
    {"double_height_refused_in_row01", {ESC, 0x4D, 'A', ESC, 0x4F, 'B'}, {{1, 1, "A", 7, 0, ""}, {1, 2, "B", 7, 0, ""}}, 1, 3},
    {"double_width_allowed_in_row01", {ESC, 0x4E, 'A'}, {{1, 1, "A", 7, 0, "w"}, {1, 2, "A", 7, 0, "w"}}, 1, 3},
    {"double_height", {US, 0x42, 0x41, ESC, 0x4D, 'A'}, {{2, 1, "A", 7, 0, "h"}, {1, 1, "A", 7, 0, "h"}, {2, 2, " ", 7, 0, "M"}}, 2, 2},
    {"double_width_at_col40_is_normal", {US, 0x45, 0x68, ESC, 0x4E, 'A'}, {{5, 40, "A", 7, 0, ""}}, 6, 1},
    {"double_size_at_col40_is_double_height",
     {US, 0x45, 0x68, ESC, 0x4F, 'A'},
     {{5, 40, "A", 7, 0, "h"}, {4, 40, "A", 7, 0, "h"}},
     7, 1},
    {"double_width_fills_col40_then_wraps", {US, 0x45, 0x67, ESC, 0x4E, 'A', 'B'},
     {{5, 39, "A", 7, 0, "w"}, {5, 40, "A", 7, 0, "w"}, {6, 1, "B", 7, 0, "w"}, {6, 2, "B", 7, 0, "w"}}, 6, 3},
    {"double_height_loses_height_in_row01", {US, 0x58, 0x68, ESC, 0x4D, 'A', 'B'}, {{1, 1, "B", 7, 0, ""}}, 1, 2},

    // Cursor moves at the edges, page mode.
    {"bs_at_home_goes_to_24_40", {BS, 'A'}, {{24, 40, "A", 7, 0, ""}}, 1, 1},
    {"bs_at_col1_goes_up", {US, 0x45, 0x41, BS, 'A'}, {{4, 40, "A", 7, 0, ""}}, 5, 1},
    {"ht_at_24_40_goes_home", {US, 0x58, 0x68, HT, 'A'}, {{1, 1, "A", 7, 0, ""}}, 1, 2},
    {"lf_at_row24_goes_to_row01", {US, 0x58, 0x45, LF, 'A'}, {{1, 5, "A", 7, 0, ""}}, 1, 6},
    {"vt_at_row01_goes_to_row24", {US, 0x41, 0x45, VT, 'A'}, {{24, 5, "A", 7, 0, ""}}, 24, 6},
    {"cr_to_col1", {'A', 'B', CR, 'C'}, {{1, 1, "C", 7, 0, ""}}, 1, 2},

    // REP.
    {"rep_before_any_character_repeats_space", {REP, 0x43, 'A'}, {{1, 3, " ", 7, 0, ""}, {1, 4, "A", 7, 0, ""}}, 1, 5},
    {"rep_last_character", {'A', REP, 0x42}, {{1, 1, "A", 7, 0, ""}, {1, 3, "A", 7, 0, ""}, {1, 4, " ", 7, 0, "M"}}, 1, 4},
    {"rep_zero", {'A', REP, 0x40, 'B'}, {{1, 2, "B", 7, 0, ""}}, 1, 3},
    {"rep_bad_count_dropped", {'A', REP, 0x35, 'B'}, {{1, 2, "B", 7, 0, ""}}, 1, 3},
    // REP repeats the last code in the set selected now; G2 stays G2.
    {"rep_after_so_draws_mosaics",
     {'F', FF, SO, ESC, 0x57, REP, 0x42},
     {{1, 1, "\U0001FB24", 7, 7, "M"}, {1, 2, "\U0001FB24", 7, 7, "M"}, {1, 3, " ", 7, 0, "M"}},
     1, 3},
    {"rep_after_si_draws_text", {SO, 0x41, SI, REP, 0x41}, {{1, 1, "\U0001FB1F", 7, 0, "M"}, {1, 2, "A", 7, 0, ""}}, 1, 3},
    {"rep_keeps_g2", {SS2, 0x23, SO, REP, 0x41}, {{1, 2, "\u00a3", 7, 0, ""}}, 1, 3},
    {"rep_accented", {SS2, 0x42, 'e', REP, 0x41}, {{1, 1, "\u00e9", 7, 0, ""}, {1, 2, "\u00e9", 7, 0, ""}}, 1, 3},

    // G2, controls, malformed sequences.
    {"ss2_symbols",
     {SS2, 0x23, SS2, 0x30, SS2, 0x6A, SS2, 0x7B, SS2, 0x21},
     {{1, 1, "\u00a3", 7, 0, ""}, {1, 2, "\u00b0", 7, 0, ""}, {1, 3, "\u0152", 7, 0, ""}, {1, 4, "\u00df", 7, 0, ""},
      {1, 5, "_", 7, 0, ""}},
     1, 6},
    {"ss2_accents",
     {SS2, 0x41, 'a', SS2, 0x43, 'o', SS2, 0x48, 'i', SS2, 0x4B, 'c', SS2, 0x42, 'E'},
     {{1, 1, "\u00e0", 7, 0, ""}, {1, 2, "\u00f4", 7, 0, ""}, {1, 3, "\u00ef", 7, 0, ""}, {1, 4, "\u00e7", 7, 0, ""},
      {1, 5, "\u00c9", 7, 0, ""}},
     1, 6},
    // 0x16 acts exactly as SS2: with every G2 code, inside a REP, after a C0
    // code, in G1, and as the C0 code that abandons another sequence.
    {"syn_accents_and_symbols",
     {SYN, 0x42, 'e', SYN, 0x41, 'a', SYN, 0x43, 'o', SYN, 0x48, 'i', SYN, 0x4B, 'c', SYN, 0x23, SYN, 0x7B, SYN, 0x21},
     {{1, 1, "\u00e9", 7, 0, ""}, {1, 2, "\u00e0", 7, 0, ""}, {1, 3, "\u00f4", 7, 0, ""}, {1, 4, "\u00ef", 7, 0, ""},
      {1, 5, "\u00e7", 7, 0, ""}, {1, 6, "\u00a3", 7, 0, ""}, {1, 7, "\u00df", 7, 0, ""}, {1, 8, "_", 7, 0, ""}},
     1, 9},
    {"syn_repeated", {SYN, 0x42, 'e', REP, 0x42}, {{1, 1, "\u00e9", 7, 0, ""}, {1, 3, "\u00e9", 7, 0, ""}}, 1, 4},
    {"syn_then_c0", {'A', SYN, 0x42, LF, 'B'}, {{2, 2, "B", 7, 0, ""}, {1, 2, " ", 7, 0, "M"}}, 2, 3},
    {"syn_in_g1", {SO, SYN, 0x30, 0x7F}, {{1, 1, "\u00b0", 7, 0, ""}, {1, 2, "\u2588", 7, 0, "M"}}, 1, 3},
    {"syn_abandons_us", {US, 0x45, SYN, 0x42, 'E'}, {{1, 1, "\u00c9", 7, 0, ""}}, 1, 2},
    {"syn_after_rep_count", {'A', REP, SYN, 0x42, 'e'}, {{1, 1, "A", 7, 0, ""}, {1, 2, "\u00e9", 7, 0, ""}}, 1, 3},
    {"us_then_c0", {'A', 'B', US, 0x45, CR, 'C'}, {{1, 1, "C", 7, 0, ""}}, 1, 2},
    {"esc_then_c0", {'A', ESC, CR, 'B'}, {{1, 1, "B", 7, 0, ""}}, 1, 2},
    {"ss2_then_c0", {'A', SS2, LF, 'B'}, {{2, 2, "B", 7, 0, ""}}, 2, 3},
    {"ss2_accent_then_c0", {'A', SS2, 0x42, LF, 'B'}, {{2, 2, "B", 7, 0, ""}, {1, 2, " ", 7, 0, "M"}}, 2, 3},
    {"pro_then_c0", {ESC, 0x3A, 0x69, CR, 'A', 'B'}, {{1, 1, "A", 7, 0, ""}, {1, 2, "B", 7, 0, ""}}, 1, 3},
    // The US is not resumed after the PRO: its column byte is a character.
    {"pro_interrupts_us", {US, 0x45, ESC, 0x39, 0x70, 0x45, 'A'}, {{1, 1, "E", 7, 0, ""}, {1, 2, "A", 7, 0, ""}}, 1, 3},
    {"nul_ignored_inside_sequences", {US, 0x00, 0x45, 0x00, 0x59, ESC, 0x00, 0x41, 'A'}, {{5, 25, "A", 1, 0, ""}}, 5, 26},
    {"high_bit_ignored", {0x9F, 0xC5, 0xD9, 0xC1}, {{5, 25, "A", 7, 0, ""}}, 5, 26},
    {"pro_sequences_swallowed",
     {ESC, 0x39, 0x70, 'A', ESC, 0x3A, 0x31, 0x7D, 'B', ESC, 0x3B, 0x60, 0x58, 0x52, 'C'},
     {{1, 1, "A", 7, 0, ""}, {1, 2, "B", 7, 0, ""}, {1, 3, "C", 7, 0, ""}},
     1, 4},
    {"unknown_esc_pair_dropped", {ESC, 0x25, 'A', ESC, 0x7A, 'B'}, {{1, 1, "A", 7, 0, ""}, {1, 2, "B", 7, 0, ""}}, 1, 3},
    {"sep_and_ss3_skip_one_byte", {SEP, 0x53, 'A', 0x1D, 0x40, 'B'}, {{1, 1, "A", 7, 0, ""}, {1, 2, "B", 7, 0, ""}}, 1, 3},
    {"can_clears_rest_of_row",
     {ESC, 0x41, 'A', 'B', 'C', CR, HT, CAN},
     {{1, 1, "A", 1, 0, ""}, {1, 2, " ", 1, 0, ""}, {1, 40, " ", 1, 0, ""}},
     1, 2},
    // CAN's spaces act as sent spaces: the first is a delimiter when a
    // zone attribute waits.
    {"can_first_space_delimits",
     {'A', ESC, 0x53, CAN, HT, 'B'},
     {{1, 1, "A", 7, 0, ""}, {1, 2, " ", 7, 3, "D"}, {1, 3, "B", 7, 3, ""}, {1, 40, " ", 7, 3, ""}},
     1, 4},
    {"can_inverse_delimiter_then_inverse_spaces",
     {ESC, 0x5D, ESC, 0x5A, CAN, HT, 'x', 0x20},
     {{1, 1, " ", 7, 0, "Di"}, {1, 2, "x", 7, 0, "ui"}, {1, 3, " ", 7, 0, "ui"}, {1, 40, " ", 7, 0, "ui"}},
     1, 4},
    {"can_in_g1_writes_mosaic_spaces",
     {SO, ESC, 0x54, 0x7F, 0x7F, BS, CAN},
     {{1, 1, "\u2588", 7, 4, "M"}, {1, 2, " ", 7, 4, "M"}, {1, 40, " ", 7, 4, "M"}},
     1, 2},
    {"sub_error_symbol", {ESC, 0x42, SUB}, {{1, 1, "\u2588", 2, 0, ""}}, 1, 2},
    {"g0_line_shapes",
     {0x60, 0x7E, 0x5F, 0x7C, 0x7B, 0x7D, 0x5E},
     {{1, 1, "\u2500", 7, 0, ""}, {1, 2, "\u2594", 7, 0, ""}, {1, 3, "_", 7, 0, ""}, {1, 4, "\u2502", 7, 0, ""},
      {1, 5, "\u258F", 7, 0, ""}, {1, 6, "\u2595", 7, 0, ""}, {1, 7, "\u2191", 7, 0, ""}},
     1, 8},
};

// A case prints as its name, so a failure names it (instead of the struct's bytes).
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class DecodeTable : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTable, Cells) {
    const DecodeCase& c = GetParam();
    const VtxDecoder d = decode(c.in);
    for (const CellWant& w : c.cells) {
        SCOPED_TRACE("cell (" + std::to_string(w.row) + "," + std::to_string(w.col) + ")");
        const VtxShown s = shown(d.screen, w.row, w.col);
        EXPECT_EQ(vtx_cell_utf8(s), w.ch);
        if (w.fg >= 0) {
            EXPECT_EQ(s.fg, w.fg);
        }
        if (w.bg >= 0) {
            EXPECT_EQ(s.bg, w.bg);
        }
        if (w.flags != nullptr) {
            EXPECT_EQ(flags(s), w.flags);
        }
    }
    if (c.row >= 0) {
        EXPECT_EQ(d.screen.row, c.row);
        EXPECT_EQ(d.screen.col, c.col);
    }
}

INSTANTIATE_TEST_SUITE_P(Vtx, DecodeTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& i) { return std::string(i.param.name); });

// Roll mode, where the edges scroll rows 01..24 and row 00 stays.
struct RollCase {
    const char* name;
    Bytes in;        // after roll mode on, a 'T' at (1,1), an 'M' at (12,1) and a 'Z' at (0,1)
    int m_row;       // where the 'M' written at row 12 ends up
    int row, col;    // the cursor afterwards
};

const RollCase kRollCases[] = {
    {"overflow_scrolls_up", {US, 0x58, 0x68, 'A', 'B'}, 11, 24, 2},
    {"lf_at_row24_scrolls_up", {US, 0x58, 0x45, LF}, 11, 24, 5},
    {"ht_at_24_40_scrolls_up", {US, 0x58, 0x68, HT}, 11, 24, 1},
    {"vt_at_row01_scrolls_down", {US, 0x41, 0x45, VT}, 13, 1, 5},
    // Decision for BS at (1,1) in roll mode: rows scroll down, column 40 of row 01.
    {"bs_at_home_scrolls_down", {US, 0x41, 0x41, BS}, 13, 1, 40},
    {"roll_off_again_wraps", {ESC, 0x3A, 0x6A, 0x43, US, 0x58, 0x45, LF}, 12, 1, 5},
    {"ff_keeps_roll_mode", {FF, US, 0x4C, 0x41, 'M', US, 0x58, 0x45, LF}, 11, 24, 5},
};

void PrintTo(const RollCase& c, std::ostream* os) { *os << c.name; }

class RollTable : public ::testing::TestWithParam<RollCase> {};

TEST_P(RollTable, Scrolls) {
    const RollCase& c = GetParam();
    Bytes in = {ESC, 0x3A, 0x69, 0x43, 'T', US, 0x4C, 0x41, 'M', US, 0x40, 0x41, 'Z', LF};
    in.insert(in.end(), c.in.begin(), c.in.end());
    const VtxDecoder d = decode(in);
    EXPECT_EQ(vtx_cell_utf8(shown(d.screen, c.m_row, 1)), "M");
    EXPECT_EQ(vtx_cell_utf8(shown(d.screen, 0, 1)), "Z") << "row 00 never scrolls";
    EXPECT_EQ(d.screen.row, c.row);
    EXPECT_EQ(d.screen.col, c.col);
}

INSTANTIATE_TEST_SUITE_P(Vtx, RollTable, ::testing::ValuesIn(kRollCases),
                         [](const ::testing::TestParamInfo<RollCase>& i) { return std::string(i.param.name); });

TEST(VtxDecoder, RollModeOverflowKeepsRow00AndScrollsPage) {
    const VtxDecoder d = decode({ESC, 0x3A, 0x69, 0x43, US, 0x40, 0x41, 'Z', LF, US, 0x58, 0x68, 'A', 'B'});
    EXPECT_TRUE(d.screen.roll);
    EXPECT_EQ(vtx_cell_utf8(shown(d.screen, 23, 40)), "A");
    EXPECT_EQ(vtx_cell_utf8(shown(d.screen, 24, 1)), "B");
    EXPECT_EQ(vtx_cell_utf8(shown(d.screen, 24, 40)), " ");
    EXPECT_EQ(vtx_cell_utf8(shown(d.screen, 0, 1)), "Z");
}

TEST(VtxDecoder, PowerOnState) {
    const VtxDecoder d = decode({});
    EXPECT_FALSE(d.screen.cursor_on);
    EXPECT_FALSE(d.screen.roll);
    EXPECT_TRUE(d.screen.mask);
    EXPECT_EQ(d.screen.row, 1);
    EXPECT_EQ(d.screen.col, 1);
    for (int r = 0; r < VTX_ROWS; ++r)
        for (int c = 1; c <= VTX_COLS; ++c) {
            const VtxShown s = shown(d.screen, r, c);
            ASSERT_EQ(s.kind, VTX_MOSAIC);
            ASSERT_EQ(s.code, 0x20);
            ASSERT_EQ(s.bg, 0);
        }
}

TEST(VtxDecoder, CursorBellAndMask) {
    VtxDecoder d = decode({CON, 0x07, 0x07});
    EXPECT_TRUE(d.screen.cursor_on);
    EXPECT_EQ(d.screen.bells, 2);
    vtx_feed(d, COFF);
    EXPECT_FALSE(d.screen.cursor_on);
    const Bytes off = {ESC, 0x23, 0x20, 0x5F};
    vtx_feed(d, off.data(), off.size());
    EXPECT_FALSE(d.screen.mask);
    const Bytes on = {ESC, 0x23, 0x20, 0x58};
    vtx_feed(d, on.data(), on.size());
    EXPECT_TRUE(d.screen.mask);
}

// A concealed zone shows its background while the mask is on and its text
// once ESC 0x23 0x20 0x5F lifts the mask.
TEST(VtxDecoder, ConcealedTextHiddenThenShown) {
    VtxDecoder d = decode({ESC, 0x58, 0x20, 'x'});
    VtxShown x = shown(d.screen, 1, 2);
    EXPECT_FALSE(vtx_look(x, d.screen.mask, false, true).dots);
    EXPECT_TRUE(vtx_look(x, d.screen.mask, true, true).dots) << "--reveal";
    const Bytes reveal = {ESC, 0x23, 0x20, 0x5F};
    vtx_feed(d, reveal.data(), reveal.size());
    x = shown(d.screen, 1, 2);
    EXPECT_TRUE(vtx_look(x, d.screen.mask, false, true).dots);
}

// Every mosaic code: its pattern follows the bit rule (0x01 top-left, 0x02
// top-right, 0x04 middle-left, 0x08 middle-right, 0x10 bottom-left, 0x40
// bottom-right), its cell shows the matching sextant and its dots light
// exactly the blocks of the pattern.
TEST(VtxDecoder, AllSixtyFourMosaics) {
    static constexpr uint8_t BLOCK_BIT[6] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x40};
    static constexpr int BAND_ROW[3] = {1, 5, 8};  // a scan line inside each band (3/4/3)
    for (int p = 0; p < 64; ++p) {
        uint8_t code = 0x20;
        for (int b = 0; b < 6; ++b)
            if (p & (1 << b)) code = static_cast<uint8_t>(code | BLOCK_BIT[b]);
        SCOPED_TRACE("mosaic code " + std::to_string(code));
        const VtxDecoder d = decode({SO, code});
        const VtxShown s = shown(d.screen, 1, 1);
        ASSERT_EQ(s.kind, VTX_MOSAIC);
        EXPECT_EQ(vtx_mosaic_pattern(code), p);
        EXPECT_EQ(vtx_cell_char(s), vtx_sextant(static_cast<uint8_t>(p)));
        uint8_t dots[VTX_CELL_H];
        vtx_cell_dots(s, dots);
        for (int b = 0; b < 6; ++b) {
            const uint8_t mask = (b % 2 == 0) ? 0xF0 : 0x0F;
            const uint8_t want = (p & (1 << b)) ? mask : 0;
            EXPECT_EQ(dots[BAND_ROW[b / 2]] & mask, want) << "block " << b;
        }
        // The codes 0x40..0x5E draw like 0x60..0x7E.
        if (code >= 0x60 && code < 0x7F) {
            EXPECT_EQ(vtx_mosaic_pattern(static_cast<uint8_t>(code - 0x20)), p);
        }
    }
    EXPECT_EQ(vtx_mosaic_pattern(0x5F), 63);
}

TEST(VtxDecoder, SextantCodePoints) {
    EXPECT_EQ(vtx_sextant(0), U' ');
    EXPECT_EQ(vtx_sextant(1), U'\U0001FB00');   // sextant 1
    EXPECT_EQ(vtx_sextant(3), U'\U0001FB02');   // sextant 1-2
    EXPECT_EQ(vtx_sextant(21), U'\u258C');      // left column
    EXPECT_EQ(vtx_sextant(22), U'\U0001FB14');  // sextant 2-3-5
    EXPECT_EQ(vtx_sextant(42), U'\u2590');      // right column
    EXPECT_EQ(vtx_sextant(62), U'\U0001FB3B');  // sextant 2-3-4-5-6
    EXPECT_EQ(vtx_sextant(63), U'\u2588');
}

// Any bytes leave the cursor on the grid and the model consistent.
TEST(VtxDecoder, RandomBytesKeepCursorOnGrid) {
    uint32_t seed = 12345;
    VtxDecoder d;
    vtx_reset(d);
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Mostly controls and sequence bytes, so the edges are reached often.
        const uint8_t pick = static_cast<uint8_t>(seed >> 16);
        const uint8_t b = (pick & 1) ? static_cast<uint8_t>(pick >> 3) : pick;
        vtx_feed(d, b);
        ASSERT_GE(d.screen.row, 0);
        ASSERT_LT(d.screen.row, VTX_ROWS);
        ASSERT_GE(d.screen.col, 1);
        ASSERT_LE(d.screen.col, VTX_COLS);
    }
}

}  // namespace
