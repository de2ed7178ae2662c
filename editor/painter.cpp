#include "editor/painter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/drawing.h"
#include "compiler/line_rules.h"
#include "compiler/param_tables.h"
#include "compiler/text_codes.h"
#include "console/cp437.h"
#include "console/key_decoder.h"
#include "console/term_overlay.h"
#include "console/text_console.h"
#include "editor/edit_state.h"
#include "editor/editor.h"
#include "editor/history.h"
#include "editor/line_store.h"
#include "editor/preview.h"
#include "editor/screen_view.h"
#include "output/page_commands.h"
#include "screenlib/window_stack.h"
#include "videotex/vtx_render.h"
#include "videotex/vtx_term.h"

PainterCanvas g_painter{};

namespace {
// The terminal as the lines the drawing replaces leave it (a marked block's),
// which the drawing gives back; with nothing replaced, the page's before it.
VtxDecoder g_leave{};
// The panel's message of the last key (a refused keep), shown until the next key.
const char* g_painter_message = nullptr;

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

void draw_canvas_cells() {
    VtxShown shown[VTX_COLS];
    for (int r = 0; r < VTX_ROWS; ++r) {
        vtx_resolve_row(g_painter.cells, r, shown);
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

const char* const kKeys[] = {
    "Flèches case   Tab bloc   Espace bloc",
    "Q W/A S/Z X, 7 8/4 5/1 2 : blocs",
    "+ case pleine/vide",
    "F2 blocs/texte  F3 disjoints",
    "F4 AZERTY  F5 encre  F6 fond",
    "F1 marquer  F7 fond  F9 pleins",
    "F10, Retour arr. : comme la page",
    "Entrée, F8 garder  Échap annuler",
    "Alt-F1 aide du peintre",
};

}  // namespace

std::string painter_place_text() {
    char buf[64];
    std::snprintf(buf, sizeof buf, "ligne %d col %d · bloc %c", g_painter.row, g_painter.col,
                  canvas_block_digit(g_painter.block));
    return buf;
}

std::string painter_cost_text() {
    static std::vector<uint8_t> codes;
    if (drawing_codes(g_painter.start, g_painter.cells, codes, &g_leave) != DRAWING_OK) return "une case ne peut s'écrire";
    const size_t n = codes.size();
    const size_t tenths = (n * 10 + 60) / 120;  // 120 codes a second at 1200 baud, to the nearest tenth
    char buf[64];
    std::snprintf(buf, sizeof buf, "%zu %s · %zu,%zu s à 1200 bauds", n, n == 1 ? "code" : "codes", tenths / 10,
                  tenths % 10);
    return buf;
}

void painter_draw_screen(const char* message) {
    draw_canvas_cells();
    const PainterCanvas& p = g_painter;
    put_text(0, PANEL_COL, "PEINTRE  (F8 ou Entrée : garder)", ATTR_TITLE, PANEL_WIDTH);
    put_text(1, PANEL_COL, p.mode == PAINT_TEXT ? "Mode texte : les touches écrivent" : "Mode blocs", ATTR_PANEL,
             PANEL_WIDTH);
    put_text(2, PANEL_COL,
             std::string("Encre ") + FIL_COLOUR_LETTERS[p.ink] + " " + kColourNames[p.ink] + "   Fond " +
                 FIL_COLOUR_LETTERS[p.paper] + " " + kColourNames[p.paper],
             ATTR_PANEL, PANEL_WIDTH);
    draw_palette(3);
    put_text(4, PANEL_COL,
             std::string(p.separated ? "Disjoints" : "Joints") + (p.azerty ? "   AZERTY" : "   QWERTY") +
                 (p.marked ? "   rectangle marqué" : ""),
             ATTR_PANEL, PANEL_WIDTH);
    put_text(5, PANEL_COL,
             p.colour_for == SCAN_F5   ? "Couleur de l'encre ? N R V J B M C L"
             : p.colour_for == SCAN_F6 ? "Couleur du fond ? N R V J B M C L"
                                       : "",
             ATTR_PANEL, PANEL_WIDTH);
    put_text(6, PANEL_COL, "", ATTR_PANEL, PANEL_WIDTH);
    draw_cell_view(7);
    put_text(10, PANEL_COL, "", ATTR_PANEL, PANEL_WIDTH);
    for (int i = 0; i < static_cast<int>(std::size(kKeys)); ++i) put_text(11 + i, PANEL_COL, kKeys[i], ATTR_PANEL, PANEL_WIDTH);
    for (int r = 11 + static_cast<int>(std::size(kKeys)); r < SCREEN_ROWS; ++r) put_text(r, PANEL_COL, "", ATTR_PANEL, PANEL_WIDTH);
    put_text(MESSAGE_LINE, PANEL_COL, message != nullptr ? message : "", ATTR_PANEL, PANEL_WIDTH);
    put_text(STATUS_LINE, PANEL_COL, painter_place_text(), ATTR_TITLE, PANEL_WIDTH);
    put_text(STATUS_LINE + 1, PANEL_COL, painter_cost_text(), ATTR_TITLE, PANEL_WIDTH);
}

namespace {

// Lines first..last of the document compiled into the terminal `d`, with
// the repeat state `repeat`, as the page pass would send them.
void compile_into(int first, int last, VtxDecoder& d, RepeatState& repeat) {
    const CodeSink sink{[](void* ctx, int, uint8_t code) { vtx_feed(*static_cast<VtxDecoder*>(ctx), code); }, nullptr,
                        nullptr, &d};
    const LineCompiler lc{&g_lines, &repeat, sink};
    for (int n = first; n <= last; ++n) compile_store_line(n, lc);
}

// Where the drawing goes: the marked block, when it lies in the document,
// which it replaces; else above the cursor's line (or after the last line
// when the cursor stands further down), where it is inserted.
struct Place {
    bool block;
    int first;  // the block's first line, or the insertion point
    int count;  // lines replaced
};

Place drawing_place() {
    const int s = g_edit.block_start, e = g_edit.block_end;
    if (s >= 1 && s <= e && e <= g_edit.last_line) return Place{true, s, e - s + 1};
    return Place{false, std::min<int>(g_edit.current_line, g_edit.last_line + 1), 0};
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

// Replaces the place's lines by `lines` as one step of the history (one
// undo takes the whole drawing back); the new lines then stand marked as a
// block. False when the history refuses them (past line 999).
bool write_lines(const Place& p, const std::vector<SourceLine>& lines) {
    std::vector<std::string> text;
    for (const SourceLine& l : lines) text.emplace_back(l.begin(), l.end());
    if (!replace_lines_as_step(p.first, p.first + p.count - 1, text)) return false;
    g_edit.block_start = static_cast<int16_t>(p.first);
    g_edit.block_end = static_cast<int16_t>(p.first + static_cast<int>(lines.size()) - 1);
    return true;
}

// Leaving with the drawing: nothing to do when it is the one the painter
// opened on; else its lines, checked, replace the place's. False with a
// message when they are refused.
bool keep_drawing(const Place& p, const VtxScreen& opened, const char*& message) {
    if (drawing_changed_cells(opened, g_painter.cells) == 0) return true;
    std::vector<uint8_t> codes;
    const DrawingFault fault = drawing_codes(g_painter.start, g_painter.cells, codes, &g_leave);
    if (fault != DRAWING_OK) {
        message = "Une case ne peut s'écrire : refusé";
        return false;
    }
    const std::vector<SourceLine> lines = drawing_lines(drawing_name(p), codes);
    std::vector<uint8_t> compiled;
    if (!drawing_compiled(lines, compiled) || !drawing_shown(g_painter.start, compiled, g_painter.cells)) {
        message = "Refusé : le terminal le montre mal";
        return false;
    }
    if (g_edit.last_line - p.count + static_cast<int>(lines.size()) > LAST_SLOT || !write_lines(p, lines)) {
        message = "Refusé : le dessin passe la ligne 999";
        return false;
    }
    return true;
}

}  // namespace

void painter_draw(void*, TermCell* grid, int cols, int rows, uint64_t now_ms) {
    VtxTermOptions opt;
    opt.flash_on = vtx_flash_visible(now_ms);
    opt.reveal = true;
    vtx_draw_term(g_painter.cells, opt, grid, cols, rows, 0, 0);
    if (g_painter.marked) {
        const int top = std::min(g_painter.row, g_painter.mark_row), bottom = std::max(g_painter.row, g_painter.mark_row);
        const int left = std::min(g_painter.col, g_painter.mark_col), right = std::max(g_painter.col, g_painter.mark_col);
        for (int r = top; r <= bottom && r < rows; ++r)
            for (int c = left; c <= right && c <= cols; ++c) grid[r * cols + c - 1].flags |= TERM_UNDERLINE;
    }
    preview_draw(nullptr, grid, cols, rows, now_ms);
}

namespace {

// A mouse report after its key (EXTENDED_KEY + SCAN_MOUSE): the button and
// the 1-based screen cell, three bytes.
PaintResult mouse_report() {
    const int button = read_key();
    const int col = read_key();
    const int row = read_key();
    if ((button & MOUSE_RELEASE) != 0) return PAINT_GOES_ON;
    const int b = button & MOUSE_BUTTONS;
    if (b != MOUSE_LEFT && b != MOUSE_RIGHT) return PAINT_GOES_ON;
    // Screen row r (1-based) shows the terminal's row r - 1.
    return canvas_mouse(g_painter, b == MOUSE_LEFT ? PAINT_LEFT : PAINT_RIGHT, row - 1, col);
}

// Alt-F1: the painter's own help page, over the whole screen (the canvas
// too) until a key; a page that does not open shows nothing but still waits.
void show_help_page() {
    terminal_set_overlay_cover(0, 0);
    open_window("help11.scr");
    read_whole_key();
    close_window();
    terminal_set_overlay_cover(CANVAS_COLS, VTX_ROWS);
}

}  // namespace

void open_painter() {
    static uint8_t saved[SCREEN_BYTES];
    static VtxScreen opened;
    const Place place = drawing_place();
    // A page whose lines up to the drawing pass the limits would take hours
    // to draw: refused as F7 refuses it (a beep, the line on the message row).
    if (!page_within_limits(1, place.first + place.count - 1)) return;
    // The page from power-on, with a copy of the editor's repeat state; the
    // block's lines go on from where the lines before them leave both.
    RepeatState repeat = g_repeat;
    vtx_reset(g_painter.start);
    compile_into(1, place.first - 1, g_painter.start, repeat);
    g_leave = g_painter.start;
    compile_into(place.first, place.first + place.count - 1, g_leave, repeat);
    opened = g_leave.screen;
    canvas_open(g_painter, g_painter.start, opened);

    save_rect(1, 1, SCREEN_COLS, SCREEN_ROWS, saved);
    terminal_set_overlay_cover(CANVAS_COLS, VTX_ROWS);
    terminal_set_overlay(painter_draw, nullptr);
    terminal_set_mouse(true);
    g_view.mode = ScreenMode::PAINTER;
    const char*& message = g_painter_message;
    message = nullptr;
    for (;;) {
        terminal_request_frame();
        const int key = read_whole_key();
        message = nullptr;
        if (key == EXTENDED_KEY + SCAN_ALT_F1) {
            show_help_page();
            continue;
        }
        const PaintResult r = key == EXTENDED_KEY + SCAN_MOUSE ? mouse_report() : canvas_key(g_painter, key);
        if (r == PAINT_REFUSED) beep();
        if (r == PAINT_DROP) break;
        if (r == PAINT_KEEP) {
            if (keep_drawing(place, opened, message)) break;
            beep();
        }
    }
    terminal_set_mouse(false);
    terminal_set_overlay(preview_draw, nullptr);
    terminal_set_overlay_cover(0, 0);
    g_view.mode = ScreenMode::EDITING;
    restore_rect(1, 1, SCREEN_COLS, SCREEN_ROWS, saved);
}

void painter_draw_frame() {
    painter_draw_screen(g_painter_message);
    set_cursor(g_painter.col - 1, g_painter.row);
}
