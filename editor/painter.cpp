#include "editor/painter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "compiler/drawing.h"
#include "compiler/line_rules.h"
#include "compiler/page_count.h"
#include "compiler/param_tables.h"
#include "compiler/text_codes.h"
#include "console/cp437.h"
#include "console/error_reason.h"
#include "console/file_write.h"
#include "console/key_decoder.h"
#include "console/term_overlay.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/line_gap.h"
#include "editor/line_store.h"
#include "editor/message_row.h"
#include "editor/preview.h"
#include "editor/rescue.h"
#include "editor/screen_view.h"
#include "output/output_channel.h"
#include "output/line_params.h"
#include "output/page_commands.h"
#include "screenlib/window_stack.h"
#include "videotex/vtx_inline_picture.h"
#include "videotex/vtx_picture.h"
#include "videotex/vtx_render.h"
#include "videotex/vtx_term.h"

PainterCanvas g_painter{};

namespace {
// The panel's message of the last key (a refused keep), shown until the next
// key: the open session's.
const std::string* g_painter_message = nullptr;

// The PC screen while the painter is open: the canvas at columns 0..39 of
// rows 0..24 (the terminal's rows 00..24), a bar at column 40, the panel from
// column 42.
constexpr int CANVAS_COLS = VTX_COLS;
constexpr int PANEL_COL = 42;
constexpr int PANEL_WIDTH = SCREEN_COLS - PANEL_COL;
constexpr int MESSAGE_LINE = 21;
constexpr int STATUS_LINE = 23;  // the place, then the cost on the row under it
constexpr uint8_t ATTR_PANEL = ATTR_TEXT;
constexpr uint8_t ATTR_TITLE = 0x1F;  // white on blue

// The terminal's colours on the PC: as ink (bright where the terminal's are
// light) and as paper (the eight dark ones).
constexpr uint8_t kPcInk[8] = {0, 4, 2, 14, 1, 5, 3, 15};
constexpr uint8_t kPcPaper[8] = {0, 4, 2, 6, 1, 5, 3, 7};
const char* const kColourNames[8] = {"noir", "rouge", "vert", "jaune", "bleu", "magenta", "cyan", "blanc"};

// The code page 437 block nearest to six mosaic blocks.
uint8_t pc_block(uint8_t pattern) {
    static constexpr struct {
        uint8_t pattern, glyph;
    } kGlyphs[] = {{0x00, ' '}, {0x3F, 0xDB}, {0x0F, 0xDF}, {0x3C, 0xDC}, {0x15, 0xDD}, {0x2A, 0xDE}};
    uint8_t best = ' ';
    int best_distance = 7;
    for (const auto& g : kGlyphs) {
        const int d = __builtin_popcount(static_cast<unsigned>(g.pattern ^ pattern));
        if (d < best_distance) {
            best_distance = d;
            best = g.glyph;
        }
    }
    return best;
}

// The byte a text line holds for a text cell (its accented letter or G2
// symbol), or the code itself.
uint8_t pc_text(const VtxShown& s) {
    if (s.set != VTX_G2) return s.code;
    uint8_t codes[3];
    for (int b = 0x80; b <= 0xFF; ++b) {
        const int n = text_char_codes(static_cast<uint8_t>(b), codes);
        if (n >= 2 && codes[n - 1] == s.code && (n == 3 ? codes[1] : 0) == s.accent) return static_cast<uint8_t>(b);
    }
    return '?';
}

void put_text(int row, int col, const std::string& utf8, uint8_t attr, int width) {
    const std::string pc = cp437_from_utf8(utf8);
    for (int i = 0; i < width && col + i < SCREEN_COLS; ++i) {
        put_char_at(row, col + i, i < static_cast<int>(pc.size()) ? static_cast<uint8_t>(pc[i]) : ' ');
        put_attr_at(row, col + i, attr);
    }
}

void draw_canvas_cells(const VtxScreen& view) {
    VtxShown shown[VTX_COLS];
    for (int r = 0; r < VTX_ROWS; ++r) {
        vtx_resolve_row(view, r, shown);
        for (int c = 0; c < CANVAS_COLS; ++c) {
            const VtxShown& s = shown[c];
            const bool mosaic = s.kind == VTX_MOSAIC;
            put_char_at(r, c, mosaic ? pc_block(vtx_mosaic_pattern(s.code)) : pc_text(s));
            put_attr_at(r, c, static_cast<uint8_t>(kPcInk[s.fg & 7] | (kPcPaper[s.bg & 7] << 4)));
        }
        put_char_at(r, CANVAS_COLS, 0xB3);  // │
        put_attr_at(r, CANVAS_COLS, ATTR_PANEL);
        put_char_at(r, CANVAS_COLS + 1, ' ');
        put_attr_at(r, CANVAS_COLS + 1, ATTR_PANEL);
    }
}

// The cell under the cursor, enlarged: its six blocks two columns by three
// rows, the block under the block cursor in brackets.
void draw_cell_view(int top) {
    const VtxCell& cell = g_painter.cells.cells[g_painter.row][g_painter.col - 1];
    const uint8_t pattern = cell.kind == VTX_MOSAIC ? vtx_mosaic_pattern(cell.code) : 0;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) {
            const int bit = y * 2 + x;
            const bool on = pattern & (1 << bit);
            const bool here = bit == g_painter.block;
            const int col = PANEL_COL + x * 4;
            put_char_at(top + y, col, here ? '[' : ' ');
            put_char_at(top + y, col + 1, on ? 0xDB : 0xFA);
            put_char_at(top + y, col + 2, on ? 0xDB : 0xFA);
            put_char_at(top + y, col + 3, here ? ']' : ' ');
            const uint8_t attr = on ? static_cast<uint8_t>(kPcInk[cell.fg & 7] | (kPcPaper[cell.bg & 7] << 4)) : ATTR_PANEL;
            for (int i = 0; i < 4; ++i) put_attr_at(top + y, col + i, i == 0 || i == 3 ? ATTR_PANEL : attr);
        }
        put_text(top + y, PANEL_COL + 8, "", ATTR_PANEL, PANEL_WIDTH - 8);
    }
    std::string what;
    char buf[48];
    if (cell.kind == VTX_MOSAIC) {
        std::string digits;
        for (int bit = 0; bit < 6; ++bit)
            if (pattern & (1 << bit)) digits.push_back(canvas_block_digit(bit));
        std::snprintf(buf, sizeof buf, "mosaïque #%s", digits.empty() ? "-" : digits.c_str());
        what = buf;
    } else if (cell.kind == VTX_DELIM) {
        what = std::string("délimiteur, fond ") + kColourNames[cell.bg & 7];
    } else {
        what = "texte";
    }
    put_text(top, PANEL_COL + 10, what, ATTR_PANEL, PANEL_WIDTH - 10);
    put_text(top + 1, PANEL_COL + 10, std::string("encre ") + kColourNames[cell.fg & 7], ATTR_PANEL, PANEL_WIDTH - 10);
}

void draw_palette(int row) {
    put_text(row, PANEL_COL, "", ATTR_PANEL, PANEL_WIDTH);
    for (int i = 0; i < 8; ++i) {
        const int col = PANEL_COL + i * 3;
        put_char_at(row, col, static_cast<uint8_t>(FIL_COLOUR_LETTERS[i]));
        put_char_at(row, col + 1, static_cast<uint8_t>('0' + i));
        const uint8_t attr = static_cast<uint8_t>((kPcPaper[i] << 4) | (i == 0 || i == 4 ? 15 : 0));
        put_attr_at(row, col, attr);
        put_attr_at(row, col + 1, attr);
    }
}

// The panel's key lines, two to a row, from the painter's key table.
constexpr int KEYS_TOP = 9;
constexpr int KEYS_BOTTOM = 20;
void draw_keys() {
    size_t count = 0;
    const PainterKey* keys = painter_key_table(count);
    int at = 0;
    for (size_t i = 0; i < count; ++i) {
        if (keys[i].panel == nullptr) continue;
        const int row = KEYS_TOP + at / 2;
        if (row > KEYS_BOTTOM) break;
        put_text(row, PANEL_COL + (at % 2) * (PANEL_WIDTH / 2), keys[i].panel, ATTR_PANEL, PANEL_WIDTH / 2);
        ++at;
    }
    for (; at < (KEYS_BOTTOM - KEYS_TOP + 1) * 2; ++at)
        put_text(KEYS_TOP + at / 2, PANEL_COL + (at % 2) * (PANEL_WIDTH / 2), "", ATTR_PANEL, PANEL_WIDTH / 2);
}

// A message over the panel's two message rows, cut at a space.
void draw_message(const char* message) {
    std::string m = message != nullptr ? message : "";
    std::string second;
    if (static_cast<int>(cp437_from_utf8(m).size()) > PANEL_WIDTH) {
        size_t cut = m.rfind(' ', static_cast<size_t>(PANEL_WIDTH));
        if (cut == std::string::npos) cut = static_cast<size_t>(PANEL_WIDTH);
        second = m.substr(cut + 1);
        m.resize(cut);
    }
    put_text(MESSAGE_LINE, PANEL_COL, m, ATTR_PANEL, PANEL_WIDTH);
    put_text(MESSAGE_LINE + 1, PANEL_COL, second, ATTR_PANEL, PANEL_WIDTH);
}

}  // namespace

std::string painter_place_text() {
    char buf[64];
    std::snprintf(buf, sizeof buf, "ligne %d col %d · bloc %c", g_painter.row, g_painter.col,
                  canvas_block_digit(g_painter.block));
    return buf;
}

std::string painter_cost_text() {
    std::vector<uint8_t> codes;
    if (drawing_codes(g_painter.start, g_painter.cells, codes, &g_painter.leave) != DRAWING_OK)
        return "une case ne peut s'écrire";
    const size_t n = codes.size();
    // At the line's speed (120 codes a second at 1200 baud), to the nearest tenth.
    const size_t per_second = static_cast<size_t>(line_codes_per_second());
    const size_t tenths = (n * 10 + per_second / 2) / per_second;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%zu %s · %zu,%zu s à %d bauds", n, n == 1 ? "code" : "codes", tenths / 10,
                  tenths % 10, line_baud());
    return buf;
}

void painter_draw_screen(const char* message) {
    const PainterCanvas& p = g_painter;
    {
        std::unique_ptr<VtxScreen> view = std::make_unique<VtxScreen>();
        canvas_view(p, *view);
        draw_canvas_cells(*view);
    }
    put_text(0, PANEL_COL, p.whole_page ? "PEINTRE  toute la page (Alt-T)" : "PEINTRE  (Alt-F1 : aide)", ATTR_TITLE,
             PANEL_WIDTH);
    put_text(1, PANEL_COL, p.mode == PAINT_TEXT ? "Mode texte : les touches écrivent" : "Mode blocs", ATTR_PANEL,
             PANEL_WIDTH);
    put_text(2, PANEL_COL,
             std::string("Encre ") + FIL_COLOUR_LETTERS[p.ink] + " " + kColourNames[p.ink] + "   Fond " +
                 FIL_COLOUR_LETTERS[p.paper] + " " + kColourNames[p.paper],
             ATTR_PANEL, PANEL_WIDTH);
    draw_palette(3);
    put_text(4, PANEL_COL,
             std::string(p.separated ? "Disjoints" : "Joints") + (p.azerty ? "  AZERTY" : "  QWERTY") +
                 (p.floating ? "  collage à poser" : p.marked ? "  coin marqué" : ""),
             ATTR_PANEL, PANEL_WIDTH);
    put_text(5, PANEL_COL,
             p.colour_for == SCAN_F5   ? "Couleur de l'encre ? N R V J B M C L"
             : p.colour_for == SCAN_F6 ? "Couleur du fond ? N R V J B M C L"
                                       : "",
             ATTR_PANEL, PANEL_WIDTH);
    draw_cell_view(6);
    draw_keys();
    draw_message(message);
    put_text(STATUS_LINE, PANEL_COL, painter_place_text(), ATTR_TITLE, PANEL_WIDTH);
    put_text(STATUS_LINE + 1, PANEL_COL, painter_cost_text(), ATTR_TITLE, PANEL_WIDTH);
}

namespace {
constexpr char PAINTER_NEEDS_ROWS[] = " Le peintre demande 25 rangées";

// Lines first..last of the document compiled into the terminal `d`, with
// the repeat state `repeat`, as the page pass would send them.
void compile_into(int first, int last, VtxDecoder& d, RepeatState& repeat) {
    const CodeSink sink{[](void* ctx, int, uint8_t code) { vtx_feed(*static_cast<VtxDecoder*>(ctx), code); }, nullptr,
                        nullptr, &d};
    const LineCompiler lc{&g_lines, &repeat, sink};
    for (int n = first; n <= last; ++n) compile_store_line(n, lc);
}

// Where the drawing goes: the marked block, when it lies in the document and
// the cursor's line lies in it, which it replaces; else above the cursor's
// line (or after the last line when the cursor stands further down), where
// it is inserted.
struct Place {
    bool block;
    int first;  // the block's first line, or the insertion point
    int count;  // lines replaced
};

Place drawing_place() {
    const int s = g_edit.block_start, e = g_edit.block_end;
    const int line = g_edit.current_line;
    if (s >= 1 && s <= e && e <= g_edit.last_line && line >= s && line <= e) return Place{true, s, e - s + 1};
    return Place{false, std::min<int>(line, g_edit.last_line + 1), 0};
}

// The drawing's name: the block's own, or the next number after those of
// the drawings in the document.
std::string drawing_name(const Place& p) {
    if (p.block && is_drawing_comment(line_slot(p.first))) {
        std::string name(reinterpret_cast<const char*>(line_slot(p.first)) + 8, LINE_TEXT - 8);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        return name;
    }
    int n = 0;
    for (int l = 1; l <= g_edit.last_line; ++l)
        if (is_drawing_comment(line_slot(l))) ++n;
    return std::to_string(n + 1);
}

// Replaces the place's lines by `lines` in the store; the new lines then
// stand marked as a block. The key dispatch records the change as one step
// of the history, the marks with it. False, with nothing changed, when the
// lines would push the document past line 999.
bool write_lines(const Place& p, const std::vector<SourceLine>& lines) {
    const int n = static_cast<int>(lines.size());
    if (g_edit.last_line - p.count + n > LAST_SLOT) return false;
    for (int i = 0; i < p.count; ++i) close_line_gap(p.first);
    for (int i = 0; i < n; ++i) {
        const int slot = open_line_gap(p.first + i);
        unsigned char* line = line_slot(slot);
        std::memset(line, ' ', LINE_WIDTH);
        std::memcpy(line, lines[static_cast<size_t>(i)].data(), std::min<size_t>(lines[static_cast<size_t>(i)].size(), LINE_WIDTH));
    }
    note_document_changed();
    g_edit.block_start = static_cast<int16_t>(p.first);
    g_edit.block_end = static_cast<int16_t>(p.first + n - 1);
    return true;
}

}  // namespace

std::string painter_cover_text() {
    const CanvasCover cover = canvas_covered(g_painter);
    if (cover.cells == 0) return "";
    char buf[96];
    if (cover.first_line == cover.last_line)
        std::snprintf(buf, sizeof buf, "%d %s par la ligne %d", cover.cells,
                      cover.cells == 1 ? "case recouverte" : "cases recouvertes", cover.first_line);
    else
        std::snprintf(buf, sizeof buf, "%d %s par les lignes %d-%d", cover.cells,
                      cover.cells == 1 ? "case recouverte" : "cases recouvertes", cover.first_line, cover.last_line);
    return buf;
}

namespace {

// What the painter says before the next key, and whether a keep was warned
// of covered cells (the next keep then keeps).
struct Session {
    std::string message;
    bool cover_warned = false;
};

// Leaving with the drawing: nothing to do when it is the one the painter
// opened on; else its lines, checked, replace the place's. Refused with a
// message; or, when painted cells lie under the lines after the drawing and
// the author has not been told yet, a warning and the next keep keeps.
enum Kept : uint8_t { KEPT, WARNED, REFUSED };
Kept keep_drawing(const Place& p, Session& session) {
    if (drawing_changed_cells(g_painter.opened, g_painter.cells) == 0) return KEPT;
    const std::string cover = painter_cover_text();
    if (!cover.empty() && !session.cover_warned) {
        session.cover_warned = true;
        session.message = cover + " : Entrée ou F8 garde quand même";
        return WARNED;
    }
    std::vector<uint8_t> codes;
    const DrawingFault fault = drawing_codes(g_painter.start, g_painter.cells, codes, &g_painter.leave);
    if (fault != DRAWING_OK) {
        session.message = "Une case ne peut s'écrire : refusé";
        return REFUSED;
    }
    const std::vector<SourceLine> lines = drawing_lines(drawing_name(p), codes);
    std::vector<uint8_t> compiled;
    if (!drawing_compiled(lines, compiled) || !drawing_shown(g_painter.start, compiled, g_painter.cells)) {
        session.message = "Refusé : le terminal le montre mal";
        return REFUSED;
    }
    if (!write_lines(p, lines)) {
        session.message = "Refusé : le dessin passe la ligne 999";
        return REFUSED;
    }
    return KEPT;
}

// What the lines after the drawing (first.. the document end) write over the
// screen it leaves: each line is compiled onto cells marked unwritten, and the
// cells it wrote are noted with the line and marked again. Nothing for a page
// that passes the limits (it would take hours).
constexpr uint8_t KIND_UNWRITTEN = 0xFE;
void find_cover(PainterCanvas& c, int first, RepeatState repeat) {
    if (first > g_edit.last_line) return;
    if (count_page_pass(g_lines, g_repeat, 1, g_edit.last_line).over != PageOver::none) return;
    std::unique_ptr<VtxDecoder> d = std::make_unique<VtxDecoder>(c.leave);
    for (auto& row : d->screen.cells)
        for (VtxCell& cell : row) cell.kind = KIND_UNWRITTEN;
    for (int n = first; n <= g_edit.last_line; ++n) {
        compile_into(n, n, *d, repeat);
        for (int r = 0; r < VTX_ROWS; ++r)
            for (int k = 0; k < VTX_COLS; ++k) {
                VtxCell& cell = d->screen.cells[r][k];
                if (cell.kind == KIND_UNWRITTEN) continue;
                c.over.cells[r][k] = cell;
                if (c.cover_first[r][k] == 0) c.cover_first[r][k] = static_cast<int16_t>(n);
                c.cover_last[r][k] = static_cast<int16_t>(n);
                cell.kind = KIND_UNWRITTEN;
            }
    }
}

}  // namespace

namespace {

// The scale of the canvas' picture on this terminal (0: the canvas is text): a terminal that
// draws pictures and tells its cell size, the picture within the canvas' cells and off the
// last row (a sixel picture reaching it would scroll the screen).
int canvas_scale(const TermGraphics& g, int rows) {
    if (g.kind == TermGraphicsKind::TEXT) return 0;
    return canvas_picture_scale(g.cell_width, g.cell_height, CANVAS_COLS, std::min(VTX_ROWS, rows - 1));
}

}  // namespace

bool painter_picture(void*, const TermGraphics& g, int cols, int rows, uint64_t now_ms, TermPictureArea& area,
                     std::string& out) {
    const int scale = canvas_scale(g, rows);
    if (scale == 0) return preview_picture(nullptr, g, cols, rows, now_ms, area, out);
    const bool flash_on = vtx_flash_visible(now_ms);
    VtxPicture pic;
    canvas_picture(g_painter, scale, flash_on, pic);
    out += "\x1b[1;1H";
    // The preview's picture is kitty image 1: the canvas is another.
    out += g.kind == TermGraphicsKind::SIXEL ? vtx_sixel(pic) : vtx_kitty(pic, VtxKittyPlacement{2, 0, 0});
    g_painter.picture_drawn = canvas_picture_key(g_painter, scale, flash_on);
    area = TermPictureArea{0, 0, (pic.width + g.cell_width - 1) / g.cell_width,
                           (pic.height + g.cell_height - 1) / g.cell_height};
    // The preview's picture beside it, when there is one; the area holds both.
    TermPictureArea preview;
    if (preview_picture(nullptr, g, cols, rows, now_ms, preview, out)) {
        area.cols = preview.col + preview.cols;
        area.rows = std::max(area.rows, preview.row + preview.rows);
    }
    return true;
}

void painter_draw(void*, TermCell* grid, int cols, int rows, uint64_t now_ms) {
    g_painter.picture_scale = canvas_scale(terminal_graphics(), rows);
    if (g_painter.picture_scale > 0) {
        // The picture lies over the canvas' cells: they stay blank, so no frame writes there.
        for (int r = 0; r < VTX_ROWS && r < rows; ++r)
            for (int c = 0; c < CANVAS_COLS && c < cols; ++c)
                grid[r * cols + c] = TermCell{U' ', 0xFFFFFF, 0x000000, TERM_RGB};
        if (canvas_picture_key(g_painter, g_painter.picture_scale, vtx_flash_visible(now_ms)) !=
            g_painter.picture_drawn)
            terminal_request_picture();
        // Covered cells blink: frames keep coming to catch the phase.
        if (canvas_covered(g_painter).cells > 0 || vtx_any_flash(g_painter.cells)) terminal_request_frame();
        preview_draw(nullptr, grid, cols, rows, now_ms);
        return;
    }
    VtxTermOptions opt;
    opt.flash_on = vtx_flash_visible(now_ms);
    opt.reveal = true;
    std::unique_ptr<VtxScreen> view = std::make_unique<VtxScreen>();
    canvas_view(g_painter, *view);
    vtx_draw_term(*view, opt, grid, cols, rows, 0, 0);
    if (g_painter.marked) {
        const int top = std::min(g_painter.row, g_painter.mark_row), bottom = std::max(g_painter.row, g_painter.mark_row);
        const int left = std::min(g_painter.col, g_painter.mark_col), right = std::max(g_painter.col, g_painter.mark_col);
        for (int r = top; r <= bottom && r < rows; ++r)
            for (int c = left; c <= right && c <= cols; ++c) grid[r * cols + c - 1].flags |= TERM_UNDERLINE;
    }
    // Painted cells that later lines cover blink in the drawing's view; in
    // the whole page's, the cells those lines draw are dimmed.
    for (int r = 1; r < VTX_ROWS && r < rows; ++r)
        for (int c = 1; c <= VTX_COLS && c <= cols; ++c) {
            if (!g_painter.whole_page && canvas_cell_covered(g_painter, r, c)) grid[r * cols + c - 1].flags |= TERM_BLINK;
            if (g_painter.whole_page && g_painter.cover_first[r][c - 1] != 0) grid[r * cols + c - 1].flags |= TERM_INVERSE;
        }
    preview_draw(nullptr, grid, cols, rows, now_ms);
}

namespace {

// A mouse report after its key: EXTENDED_KEY + SCAN_MOUSE, the button and
// the 1-based screen cell, three bytes; or EXTENDED_KEY + SCAN_MOUSE_PIXELS,
// the button and the pixel's column and row, two bytes each, which the
// cell's size in pixels turns into the block under the pointer.
PaintResult mouse_report(int key) {
    const int button = read_key();
    const bool pixels = key == EXTENDED_KEY + SCAN_MOUSE_PIXELS;
    int x = read_key();
    if (pixels) x = x << 8 | read_key();
    int y = read_key();
    if (pixels) y = y << 8 | read_key();
    if ((button & MOUSE_RELEASE) != 0) return PAINT_GOES_ON;
    const int b = button & MOUSE_BUTTONS;
    if (b != MOUSE_LEFT && b != MOUSE_RIGHT) return PAINT_GOES_ON;
    const PaintButton which = b == MOUSE_LEFT ? PAINT_LEFT : PAINT_RIGHT;
    const bool drag = (button & MOUSE_DRAG) != 0;
    const TermGraphics& g = terminal_graphics();
    if (g_painter.picture_scale > 0) {
        // Over the canvas' picture a block follows the picture's dots; a cell report stands for
        // the pixel at its middle.
        if (!pixels) {
            x = (x - 1) * g.cell_width + g.cell_width / 2 + 1;
            y = (y - 1) * g.cell_height + g.cell_height / 2 + 1;
        }
        return canvas_mouse_picture(g_painter, which, x, y, g_painter.picture_scale, drag);
    }
    if (pixels) return canvas_mouse_pixels(g_painter, which, x, y, g.cell_width, g.cell_height, drag);
    // Screen row r (1-based) shows the terminal's row r - 1.
    return canvas_mouse_cell(g_painter, which, y - 1, x, drag);
}

// Alt-F1: the painter's own help page, over the whole screen (the canvas
// too) until a key; a page that does not open shows nothing but still waits.
void show_help_page() {
    // The canvas' picture goes while the help page covers it.
    terminal_set_overlay_cover(0, 0);
    terminal_set_picture(preview_picture, nullptr);
    open_window("help11.scr");
    read_whole_key();
    close_window();
    terminal_set_overlay_cover(CANVAS_COLS, VTX_ROWS);
    terminal_set_picture(painter_picture, nullptr);
}

// Alt-M, Alt-D: the name of a PNG file asked on the panel's message rows
// (Enter takes it, Escape or an empty name gives up), the picture put as
// mosaics over the marked rectangle or rows 1..24: one step of the canvas.
void ask_picture(Session& session) {
    std::string name;
    for (;;) {
        // The question stands on the panel's message rows while it is asked.
        session.message = "Image PNG : " + cp437_to_utf8(name) + "_";
        terminal_request_frame();
        const int key = read_whole_key();
        session.message.clear();
        if (key == 27) return;
        if (key == 13) break;
        if (key == 8) {
            if (!name.empty()) name.pop_back();
        } else if (key >= 0x20 && key < EXTENDED_KEY && key != 0x7F && name.size() < 240) {
            name.push_back(static_cast<char>(key));
        } else {
            beep();
        }
    }
    if (name.empty()) return;
    const std::string path = cp437_to_utf8(name);
    errno = 0;
    const int fd = open_regular_file(path.c_str());
    if (fd < 0) {
        session.message = "Image " + path + " : " + file_error_text(errno != 0 ? errno : EINVAL);
        beep();
        return;
    }
    std::vector<unsigned char> data;
    unsigned char chunk[1 << 16];
    bool read_ok = true;
    for (;;) {
        const ReadResult r = read_full(fd, chunk, sizeof chunk);
        data.insert(data.end(), chunk, chunk + r.count);
        if (r.failed || data.size() > (64u << 20)) read_ok = false;
        if (!read_ok || r.count < sizeof chunk) break;
    }
    close(fd);
    VtxPicture pic;
    std::string error;
    if (!read_ok || !vtx_decode_png(data.data(), data.size(), pic, error)) {
        session.message = "Image " + path + " : pas une image PNG lisible";
        beep();
        return;
    }
    const double err = canvas_put_picture(g_painter, pic, g_painter.picture_dither);
    char buf[64];
    std::snprintf(buf, sizeof buf, "Image posée : écart %.1f par case (Alt-U la reprend)", err);
    session.message = buf;
}

}  // namespace

namespace {
// The drawing open now, and where it goes.
bool g_painting = false;
Place g_painting_place{};
}  // namespace

void painter_keep_for_rescue() {
    if (!g_painting) return;
    g_painting = false;
    if (drawing_changed_cells(g_painter.opened, g_painter.cells) == 0) return;
    Session session;
    session.cover_warned = true;  // nobody is there to be asked
    if (keep_drawing(g_painting_place, session) == KEPT)
        rescue_note_drawing(true, g_edit.block_start, g_edit.block_end, nullptr);
    else
        rescue_note_drawing(false, 0, 0, session.message.c_str());
}

void open_painter() {
    // The canvas takes all 25 rows of the PC screen: a window of 24 would
    // hide the page's last row.
    if (console_window_rows() < SCREEN_ROWS) {
        beep();
        show_failure_message(PAINTER_NEEDS_ROWS);
        return;
    }
    const Place place = drawing_place();
    // A page whose lines up to the drawing pass the limits would take hours
    // to draw: refused as F7 refuses it (a beep, the line on the message row).
    if (!page_within_limits(1, place.first + place.count - 1)) return;
    // The page from power-on, with a copy of the editor's repeat state; the
    // block's lines go on from where the lines before them leave both.
    RepeatState repeat = g_repeat;
    {
        std::unique_ptr<VtxDecoder> start = std::make_unique<VtxDecoder>();
        vtx_reset(*start);
        compile_into(1, place.first - 1, *start, repeat);
        std::unique_ptr<VtxDecoder> leave = std::make_unique<VtxDecoder>(*start);
        compile_into(place.first, place.first + place.count - 1, *leave, repeat);
        canvas_open(g_painter, *start, leave->screen);
        g_painter.leave = *leave;
    }
    find_cover(g_painter, place.first + place.count, repeat);

    std::vector<uint8_t> saved(SCREEN_BYTES);
    save_rect(1, 1, SCREEN_COLS, SCREEN_ROWS, saved.data());
    terminal_set_overlay_cover(CANVAS_COLS, VTX_ROWS);
    terminal_set_overlay(painter_draw, nullptr);
    terminal_set_picture(painter_picture, nullptr);
    terminal_set_mouse(true);
    Session session;
    g_view.mode = ScreenMode::PAINTER;
    g_painter_message = &session.message;
    g_painting = true;
    g_painting_place = place;
    for (;;) {
        terminal_request_frame();
        const int key = read_whole_key();
        session.message.clear();
        const bool mouse = key == EXTENDED_KEY + SCAN_MOUSE || key == EXTENDED_KEY + SCAN_MOUSE_PIXELS;
        const PaintResult r = mouse ? mouse_report(key) : canvas_key(g_painter, key);
        if (r != PAINT_KEEP) session.cover_warned = false;
        if (r == PAINT_HELP) show_help_page();
        if (r == PAINT_PICTURE) ask_picture(session);
        if (r == PAINT_REFUSED) beep();
        if (r == PAINT_DROP) break;
        if (r == PAINT_KEEP) {
            const Kept kept = keep_drawing(place, session);
            if (kept == KEPT) break;
            if (kept == REFUSED) beep();
        }
    }
    g_painting = false;
    terminal_set_mouse(false);
    terminal_set_overlay(preview_draw, nullptr);
    terminal_set_picture(preview_picture, nullptr);
    terminal_set_overlay_cover(0, 0);
    g_view.mode = ScreenMode::EDITING;
    g_painter_message = nullptr;
    restore_rect(1, 1, SCREEN_COLS, SCREEN_ROWS, saved.data());
}

void painter_draw_frame() {
    painter_draw_screen(g_painter_message != nullptr ? g_painter_message->c_str() : "");
    if (g_painter.picture_scale == 0) {
        set_cursor(g_painter.col - 1, g_painter.row);
        return;
    }
    // Over the picture the terminal's cursor goes to the cell under the middle of the cursor's
    // cell as pictured.
    const TermGraphics& g = terminal_graphics();
    const int s = g_painter.picture_scale;
    set_cursor(((g_painter.col - 1) * VTX_CELL_W * s + VTX_CELL_W * s / 2) / g.cell_width,
               (g_painter.row * VTX_CELL_H * s + VTX_CELL_H * s / 2) / g.cell_height);
}
