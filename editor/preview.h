#pragma once
// The live preview: every byte sent on the first port is also decoded into
// a built-in terminal, drawn beside the 80x25 PC screen.
//
// Layout on the real terminal (0-based columns): the PC screen takes 0..79,
// column 80 is a gap, the preview takes columns 81..120 of rows 0..24 (the
// page's rows 00..24), so that a terminal of 122 columns holds it with one
// spare column at the right edge. With 26 rows or more, row 25 under the
// preview is a status line, in French like the rest of the editor's screen:
// the line (serial_port_label of the first port), then, for the last command
// that sent codes, its codes and the seconds from its start to its last code. A
// terminal narrower than 122 columns or lower than 25 rows shows no preview.
//
// On a terminal that draws pictures (sixel, kitty: term_graphics.h) and tells the size of its
// cells, the page is the picture vtxview --png draws of the same codes, at the largest whole
// scale that fits right of the gap column and above the status line, drawn again when codes
// change it or its flashing cells change phase (at most ten a second, never in the way of a
// key); its cells stay blank, the status line and the row marks stay text.
#include <cstdint>
#include <string>

#include "console/term_overlay.h"
#include "videotex/vtx_model.h"

constexpr int PREVIEW_COL = 81;          // first preview column, 0-based
constexpr int PREVIEW_MIN_COLS = 122;
constexpr int PREVIEW_MIN_ROWS = 25;
constexpr int PREVIEW_STATUS_ROW = 25;   // 0-based, needs 26 rows

struct PreviewState {
    VtxDecoder term;             // the built-in terminal
    uint64_t command_codes;      // codes sent by the last command that sent any
    uint64_t command_start_ms;   // when that command started
    uint64_t last_code_ms;       // when the last of its codes was sent
    uint64_t running_start_ms;   // when the command running now started
    bool command_fresh;          // that command has sent nothing yet
    uint64_t codes_seen;         // bytes decoded since power-on: the picture's content
    uint64_t picture_codes;      // codes_seen and phase when the last picture was drawn
    bool picture_phase;
    bool picture_drawn;
};

extern PreviewState g_preview;

// Resets the built-in terminal to power-on, taps the line and installs the
// overlay.
void preview_install();
// Removes the tap and the overlay.
void preview_uninstall();
// A command starts. Its first code starts a new count on the status line; a
// command that sends nothing leaves the last count and its seconds shown.
void preview_command_started();
// Decodes one byte sent on the line (the tap) and asks for a frame.
void preview_feed(uint8_t byte);

// The status line text, 40 characters: the line label on the left (cut at
// its start behind an ellipsis when too long), " · N codes S,s s" on the
// right (seconds to the nearest tenth).
std::u32string preview_status_text(const std::string& line_label);

// Whether the marks of the cursor's line the last frame drew are still being decoded
// (a frame shows the marks after a slice of their decoding; the next frames go on).
bool preview_marks_pending();
// The overlay: draws the preview and its status line into `grid`.
void preview_draw(void* ctx, TermCell* grid, int cols, int rows, uint64_t now_ms);

// Where the page's picture goes on a terminal of `cols` x `rows` cells, and at what scale
// (area.cols 0, scale 0: no picture).
TermPictureArea preview_picture_area(const TermGraphics& g, int cols, int rows, int& scale);
// The picture seam (term_overlay.h): the page as the terminal's picture, placed.
bool preview_picture(void* ctx, const TermGraphics& g, int cols, int rows, uint64_t now_ms, TermPictureArea& area,
                     std::string& out);

// The clock of the status line (monotonic, milliseconds); tests replace it.
void preview_set_clock(uint64_t (*now_ms)());
