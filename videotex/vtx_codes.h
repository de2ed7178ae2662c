#pragma once
// The terminal's code names: the C0 control characters, the bytes that follow
// ESC (the attribute codes, the whole-screen attribute, the PRO sequences,
// the set designations, the photo message) and the G2 accents that follow
// SS2. The decoder, the character tables, the photo finders, the packer, the
// line compiler, the import and the tests spell codes with them.
#include <cstdint>

// C0 control characters.
constexpr uint8_t NUL = 0x00;
constexpr uint8_t BEL = 0x07;   // bell
constexpr uint8_t BS = 0x08;    // cursor left
constexpr uint8_t HT = 0x09;    // cursor right
constexpr uint8_t LF = 0x0A;    // cursor down
constexpr uint8_t VT = 0x0B;    // cursor up
constexpr uint8_t FF = 0x0C;    // clear the screen, cursor home
constexpr uint8_t CR = 0x0D;    // start of the row
constexpr uint8_t SO = 0x0E;    // to the mosaic set G1
constexpr uint8_t SI = 0x0F;    // back to the text set G0
constexpr uint8_t CON = 0x11;   // cursor visible
constexpr uint8_t REP = 0x12;   // repeat the last character: a count follows
constexpr int REP_MAX = 63;     // the most one REP repeats: its count byte 0x40 + n stays below 0x80
constexpr uint8_t SEP = 0x13;   // a separator and one byte
constexpr uint8_t COFF = 0x14;  // cursor hidden
constexpr uint8_t SYN = 0x16;   // taken for SS2 by the terminal
constexpr uint8_t CAN = 0x18;   // clear to the end of the row
constexpr uint8_t SS2 = 0x19;   // a G2 character (an accent, a symbol) follows
constexpr uint8_t SUB = 0x1A;   // shows an error mark
constexpr uint8_t ESC = 0x1B;   // one of the bytes below follows
constexpr uint8_t SS3 = 0x1D;   // a G3 character follows (ignored)
constexpr uint8_t RS = 0x1E;    // cursor home
constexpr uint8_t US = 0x1F;    // position: a row and a column follow
constexpr uint8_t SP = 0x20;    // the space, which validates waiting zone attributes

// Counts and coordinates: REP n and US row col send FIELD_BASE + n.
constexpr uint8_t FIELD_BASE = 0x40;

// After ESC: the attribute codes. The colours run black, red, green, yellow,
// blue, magenta, cyan, white: character colour FG_COLOUR + c, background
// BG_COLOUR + c.
constexpr uint8_t FG_COLOUR = 0x40;
constexpr uint8_t BG_COLOUR = 0x50;
constexpr int COLOURS = 8;
constexpr uint8_t FLASH_ON = 0x48;
constexpr uint8_t FLASH_OFF = 0x49;
constexpr uint8_t NORMAL_SIZE = 0x4C;
constexpr uint8_t DOUBLE_HEIGHT = 0x4D;
constexpr uint8_t DOUBLE_WIDTH = 0x4E;
constexpr uint8_t DOUBLE_SIZE = 0x4F;    // double height and width
constexpr uint8_t CONCEAL_ON = 0x58;
constexpr uint8_t LINING_OFF = 0x59;   // underlining (text), separated mosaics (G1)
constexpr uint8_t LINING_ON = 0x5A;
constexpr uint8_t INVERSE_OFF = 0x5C;
constexpr uint8_t INVERSE_ON = 0x5D;
constexpr uint8_t CONCEAL_OFF = 0x5F;

// After ESC: ESC SCREEN_ATTR SP and CONCEAL_ON or CONCEAL_OFF set the
// whole-screen concealment.
constexpr uint8_t SCREEN_ATTR = 0x23;
// After ESC: a set designation, for G0 and for G1.
constexpr uint8_t DESIGNATE_G0 = 0x28;
constexpr uint8_t DESIGNATE_G1 = 0x29;
// After ESC: the protocol sequences with one, two or three parameters.
// ESC PRO2 ROLL_START ROLL_MODE starts the roll mode, ROLL_STOP ends it.
constexpr uint8_t PRO1 = 0x39;
constexpr uint8_t PRO2 = 0x3A;
constexpr uint8_t PRO3 = 0x3B;
constexpr uint8_t ROLL_START = 0x69;
constexpr uint8_t ROLL_STOP = 0x6A;
constexpr uint8_t ROLL_MODE = 0x43;
// After ESC: a photo message (vtx_photo.h), which the terminal does not draw.
constexpr uint8_t PHOTO = 0x70;

// After US: a download of glyphs instead of a position.
constexpr uint8_t US_DOWNLOAD = 0x23;

// After SS2: the accents, which the base letter follows.
constexpr uint8_t G2_GRAVE = 0x41;
constexpr uint8_t G2_ACUTE = 0x42;
constexpr uint8_t G2_CIRCUMFLEX = 0x43;
constexpr uint8_t G2_DIAERESIS = 0x48;
constexpr uint8_t G2_CEDILLA = 0x4B;
