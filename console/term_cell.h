#pragma once
// One cell of a character terminal, the type every renderer of terminal text
// shares (the PC screen's frames, the built-in videotex terminal, vtxview's
// ANSI output), with the two things they all do with one: write its
// character as UTF-8 and fit its colours to the terminal's palette.
#include <cstdint>
#include <string>

enum TermCellFlags : uint8_t {
    TERM_BOLD      = 1,
    TERM_BLINK     = 2,
    TERM_UNDERLINE = 4,
    TERM_INVERSE   = 8,
    TERM_RGB       = 16,  // exact colours: without 24-bit colour, the nearest of the
                          // 256-colour palette where the terminal has one
};

struct TermCell {
    char32_t ch;   // Unicode scalar shown in the cell (U+0020 for blank); one column wide,
                   // controls are shown as a space
    uint32_t fg;   // 0xRRGGBB
    uint32_t bg;   // 0xRRGGBB
    uint8_t flags; // TermCellFlags
};

// UTF-8 for one cell's character; controls and invalid values are written as a space.
void append_utf8(std::string& out, char32_t c);

// The usual CGA values of the PC colours 0-15, as 0xRRGGBB.
inline constexpr uint32_t kPcColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
// Inline: every cell of every frame asks for two.
inline uint32_t pc_colour(int index) { return kPcColours[index & 15]; }
// The PC colour (0-15) closest to an RGB value.
int nearest_pc_colour(uint32_t rgb);
// The index (16-255) of the xterm 256-colour palette (6x6x6 cube, grey ramp)
// closest to an RGB value.
int nearest_256_colour(uint32_t rgb);
