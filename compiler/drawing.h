#pragma once
// A drawing made on the screen a page draws, turned into source lines: the
// cells it changed are written with the fewest codes the encoder finds, the
// codes are laid out in lines as the import's compact style lays out a page,
// and the lines are checked on the built-in terminal before anyone uses them.
//
// The encoder is the packer's emitter (videotex/vtx_pack_emit), started on
// the terminal as the page leaves it: it writes each changed cell as the
// terminal stores it (a mosaic, a text character, a delimiter), so the whole
// row resolves as the drawing does, each one planned on a scratch terminal
// (the cheapest move, only the attributes the cell needs) and runs of equal
// cells as REP. After the drawing it puts the cursor, the serial attributes
// and roll mode back as the page left them (or as the lines the drawing
// replaces left them), so the lines after the drawing go on drawing where
// they did. What REP repeats is not put back, nor a background of the text
// set that a delimiter already validated (no code gives it without writing
// a cell).
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/import.h"
#include "videotex/vtx_model.h"

// Why a drawing cannot be written.
enum DrawingFault : uint8_t {
    DRAWING_OK,
    DRAWING_ROW00,       // a cell of the service row changed
    DRAWING_CELL,        // a changed cell no code can write (a part of a big
                         // character, a downloaded glyph, a code no line sends)
    DRAWING_MISMATCH,    // the lines do not draw the drawing (never expected)
};

// Cells as the terminal stores them when it writes them, for a drawing to
// hold. A mosaic by its six blocks (bit 0 top left .. bit 5 bottom right, as
// vtx_mosaic_pattern gives them; all six are sent as 0x5F); a text cell by
// the code page 437 byte a text line holds for it (false for a byte no text
// line sends as a character of the terminal); a delimiter, the space that
// gives the zone after it its background.
uint8_t drawing_mosaic_code(uint8_t pattern);
VtxCell drawing_mosaic_cell(uint8_t pattern, uint8_t fg, uint8_t bg, bool separated);
bool drawing_text_cell(uint8_t pc, uint8_t fg, VtxCell& out);
VtxCell drawing_delimiter(uint8_t fg, uint8_t bg);

// Cells of rows 01..24 in which `drawing` differs from `start`.
int drawing_changed_cells(const VtxScreen& start, const VtxScreen& drawing);

// Whether the encoder can write `cell` as it stands (normal size, no part of
// a big character, no downloaded glyph, a code some line sends).
bool drawing_cell_writable(const VtxCell& cell);

// The codes that bring the terminal from `start` to `drawing` on rows 01..24,
// cell for cell as stored; then the cursor, the attributes and roll mode as
// in `leave` (nullptr: as in `start`; a drawing that replaces lines gives
// back what those lines left, so the lines after them draw as they did).
// DRAWING_OK, or the fault that stops it (`out` is then empty).
DrawingFault drawing_codes(const VtxDecoder& start, const VtxScreen& drawing, std::vector<uint8_t>& out,
                           const VtxDecoder* leave = nullptr);

// The lines of a drawing: the comment line naming it (a line that starts
// with a space, which sends nothing), then the codes in the import's compact
// style.
std::vector<SourceLine> drawing_lines(const std::string& name, const std::vector<uint8_t>& codes);

// The comment line of a drawing named `name`: " DESSIN " and the name.
SourceLine drawing_comment(const std::string& name);
// Whether a line is a drawing's comment line.
bool is_drawing_comment(const unsigned char* line);

// The codes the line compiler sends for `lines` one after the other, run dry
// (a repeat marker replays nothing; a drawing has none). False when a line
// matches no rule.
bool drawing_compiled(const std::vector<SourceLine>& lines, std::vector<uint8_t>& out);

// Whether `start` fed with `compiled` shows `drawing` on rows 00..24, every
// cell as the terminal shows it (zone attributes resolved). On a difference
// `why` (when given) says where.
bool drawing_shown(const VtxDecoder& start, const std::vector<uint8_t>& compiled, const VtxScreen& drawing,
                   std::string* why = nullptr);
