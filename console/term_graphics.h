#pragma once
// Whether the terminal draws pictures inline, and how: sixel, the kitty graphics protocol, or
// text only. The terminal is asked once at start (TERM_GRAPHICS_QUERY); its answers come through
// the key decoder whenever they come; VTXED_GRAPHICS=sixel|kitty|text decides instead.
#include <cstdint>

#include "console/key_decoder.h"

enum class TermGraphicsKind : uint8_t { TEXT, SIXEL, KITTY };

struct TermGraphics {
    TermGraphicsKind kind = TermGraphicsKind::TEXT;
    bool forced = false;  // set by VTXED_GRAPHICS: the answers change nothing
    bool sixel = false;   // what the terminal answered
    bool kitty = false;
    int cell_width = 0;   // pixels of a cell; 0 unknown (then no picture is drawn)
    int cell_height = 0;
};

// The queries, in this order: kitty's (a 1x1 picture it answers OK to), the cell size, then the
// primary device attributes, which every terminal answers (last, so that once they came, the
// others that were coming have come).
inline constexpr char TERM_GRAPHICS_QUERY[] = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[16t\x1b[c";

// The choice of VTXED_GRAPHICS (nullptr or empty: none; an unknown value is none too).
void term_graphics_from_env(TermGraphics& g, const char* value);
// Takes the terminal's answers in; kitty is preferred to sixel when both are answered (its
// pictures sit over the text, so nothing of them has to be cleared by hand).
void term_graphics_answer(TermGraphics& g, const TermReplies& r);
// The cell size from the window's size in pixels, when the terminal tells it (TIOCGWINSZ).
void term_graphics_window(TermGraphics& g, int cols, int rows, int x_pixels, int y_pixels);
