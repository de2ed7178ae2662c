#include "editor/preview.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "compiler/line_cells.h"
#include "editor/edit_state.h"
#include "editor/line_store.h"

#include "output/output_channel.h"
#include "output/serial_posix.h"
#include "videotex/vtx_chars.h"
#include "videotex/vtx_inline_picture.h"
#include "videotex/vtx_picture.h"
#include "videotex/vtx_render.h"
#include "videotex/vtx_term.h"

PreviewState g_preview{};

namespace {

uint64_t steady_ms() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t (*g_clock)() = steady_ms;

void tap(void*, uint8_t byte) { preview_feed(byte); }

constexpr uint32_t STATUS_FG = 0x000000;
constexpr uint32_t STATUS_BG = 0xC0C0C0;

// The cells the line under the cursor changes: their background half
// orange, a colour no page has (the terminal knows eight pure colours and,
// on monochrome models, their greys), and an arrow in the gap column beside
// each row that holds some.
constexpr uint32_t MARK_COLOUR = 0xFF8000;
constexpr char32_t MARK_ROW = U'\u25B6';

uint32_t marked(uint32_t rgb) { return ((rgb & 0xFEFEFE) >> 1) + ((MARK_COLOUR & 0xFEFEFE) >> 1); }

// The cells of the line under the cursor, found again only when the
// document or the cursor's line has changed since, and then from the nearest
// decoding kept above the line that is still true. The decoding runs in
// slices of MARK_SLICE_CODES codes, one a frame: a page whose repeats send a
// million codes takes some frames to mark, and no frame (so no key) waits
// for more than one slice. While unfinished, the line's last marks show (none
// for another line) and another frame is asked for.
constexpr uint64_t MARK_SLICE_CODES = 20'000;
struct LineMarks {
    int line;
    CellSet cells;
    CellsKept kept;
    bool pending;  // the last frame's decoding was unfinished
};
LineMarks g_marks{};

const CellSet& cursor_line_cells() {
    if (const std::optional<CellSet> cells =
            line_changed_cells_within(g_lines, g_edit.current_line, g_marks.kept, MARK_SLICE_CODES)) {
        g_marks.cells = *cells;
        g_marks.line = g_edit.current_line;
        g_marks.pending = false;
    } else {
        g_marks.pending = true;
        if (g_marks.line != g_edit.current_line) g_marks.cells.reset();
        terminal_request_frame();
    }
    return g_marks.cells;
}

// Over a picture (`scale` > 0, cells `cell_height` pixels high) the cells stay blank and only
// the arrows show, each on the terminal row where the page's row lies in the picture.
void draw_marks(TermCell* grid, int cols, int rows, int scale, int cell_height) {
    const bool tint = scale == 0;
    const CellSet& cells = cursor_line_cells();
    for (int r = 0; r < VTX_ROWS; ++r) {
        bool any = false;
        for (int c = 0; c < VTX_COLS; ++c) {
            if (!cells.test(static_cast<size_t>(r * VTX_COLS + c))) continue;
            any = true;
            if (!tint) continue;
            TermCell& cell = grid[static_cast<size_t>(r) * static_cast<size_t>(cols) + PREVIEW_COL + c];
            cell.bg = marked(cell.bg);
            cell.flags |= TERM_RGB;
        }
        const int at = tint ? r : (r * VTX_CELL_H * scale + VTX_CELL_H * scale / 2) / cell_height;
        if (any && at < rows)
            grid[static_cast<size_t>(at) * static_cast<size_t>(cols) + PREVIEW_COL - 1] =
                TermCell{MARK_ROW, MARK_COLOUR, 0x000000, TERM_RGB};
    }
}

}  // namespace

void preview_install() {
    vtx_reset(g_preview.term);
    g_preview.command_codes = 0;
    g_preview.command_start_ms = g_clock();
    g_preview.last_code_ms = g_preview.command_start_ms;
    g_preview.running_start_ms = g_preview.command_start_ms;
    g_preview.command_fresh = false;
    g_preview.codes_seen = 0;
    g_preview.picture_drawn = false;
    output_set_tap(tap, nullptr);
    terminal_set_overlay(preview_draw, nullptr);
    terminal_set_picture(preview_picture, nullptr);
}

void preview_uninstall() {
    output_set_tap(nullptr, nullptr);
    terminal_set_overlay(nullptr, nullptr);
    terminal_set_picture(nullptr, nullptr);
}

void preview_command_started() {
    // The shown count keeps its own start until this command sends a code.
    g_preview.running_start_ms = g_clock();
    g_preview.command_fresh = true;
    // A frame once the command is done, so that a new line format (F5)
    // shows on the status line even when no code was sent.
    terminal_request_frame();
}

void preview_feed(uint8_t byte) {
    vtx_feed(g_preview.term, byte);
    ++g_preview.codes_seen;
    if (g_preview.command_fresh) {
        g_preview.command_fresh = false;
        g_preview.command_codes = 0;
        g_preview.command_start_ms = g_preview.running_start_ms;
    }
    ++g_preview.command_codes;
    g_preview.last_code_ms = g_clock();
    terminal_request_frame();
}

std::u32string preview_status_text(const std::string& line_label) {
    const size_t width = VTX_COLS;
    const uint64_t ms = g_preview.last_code_ms >= g_preview.command_start_ms
                            ? g_preview.last_code_ms - g_preview.command_start_ms
                            : 0;
    const uint64_t tenths = g_preview.command_codes > 0 ? (ms + 50) / 100 : 0;
    char numbers[VTX_COLS + 1];  // snprintf cuts it to the width of the preview
    std::snprintf(numbers, sizeof numbers, " %llu %s %llu,%llu s",
                  static_cast<unsigned long long>(g_preview.command_codes),
                  g_preview.command_codes == 1 ? "code" : "codes", static_cast<unsigned long long>(tenths / 10),
                  static_cast<unsigned long long>(tenths % 10));
    std::u32string right = U" \u00B7";
    for (const char* p = numbers; *p != '\0'; ++p) right.push_back(static_cast<unsigned char>(*p));
    if (right.size() > width) right.resize(width);
    const std::u32string label = vtx_decode_utf8(line_label);
    const size_t room = width - right.size();
    std::u32string line(width, U' ');
    // A label too long for the room keeps its end (the device or file name
    // and the line settings), after an ellipsis.
    if (label.size() > room) {
        if (room > 0) line[0] = U'\u2026';
        for (size_t i = 1; i < room; ++i) line[i] = label[label.size() - room + i];
    } else {
        for (size_t i = 0; i < label.size(); ++i) line[i] = label[i];
    }
    // The numbers follow the label; the rest of the line stays blank.
    const size_t at = label.size() > room ? room : label.size();
    for (size_t i = 0; i < right.size(); ++i) line[at + i] = right[i];
    return line;
}

TermPictureArea preview_picture_area(const TermGraphics& g, int cols, int rows, int& scale) {
    scale = 0;
    if (g.kind == TermGraphicsKind::TEXT || g.cell_width <= 0 || g.cell_height <= 0 || cols < PREVIEW_MIN_COLS ||
        rows < PREVIEW_MIN_ROWS)
        return TermPictureArea{};
    const int page_w = VTX_COLS * VTX_CELL_W;
    const int page_h = VTX_ROWS * VTX_CELL_H;
    const int room_w = (cols - PREVIEW_COL) * g.cell_width;
    const int room_h = VTX_ROWS * g.cell_height;
    scale = std::min({room_w / page_w, room_h / page_h, VTX_MAX_SCALE});
    if (scale < 1) {
        scale = 0;
        return TermPictureArea{};
    }
    TermPictureArea area;
    area.col = PREVIEW_COL;
    area.row = 0;
    area.cols = (page_w * scale + g.cell_width - 1) / g.cell_width;
    area.rows = (page_h * scale + g.cell_height - 1) / g.cell_height;
    return area;
}

bool preview_picture(void*, const TermGraphics& g, int cols, int rows, uint64_t now_ms, TermPictureArea& area,
                     std::string& out) {
    int scale = 0;
    area = preview_picture_area(g, cols, rows, scale);
    if (area.cols == 0) return false;
    VtxPictureOptions opt;
    opt.scale = scale;
    opt.flash_on = vtx_flash_visible(now_ms);
    VtxPicture pic;
    vtx_render_picture(g_preview.term.screen, opt, pic);
    out += "\x1b[";
    out += std::to_string(area.row + 1);
    out += ';';
    out += std::to_string(area.col + 1);
    out += 'H';
    out += g.kind == TermGraphicsKind::SIXEL ? vtx_sixel(pic) : vtx_kitty(pic, VtxKittyPlacement{});
    g_preview.picture_codes = g_preview.codes_seen;
    g_preview.picture_phase = opt.flash_on;
    g_preview.picture_drawn = true;
    return true;
}

void preview_draw(void*, TermCell* grid, int cols, int rows, uint64_t now_ms) {
    if (grid == nullptr || cols < PREVIEW_MIN_COLS || rows < PREVIEW_MIN_ROWS) return;
    const VtxScreen& s = g_preview.term.screen;
    VtxTermOptions opt;
    opt.flash_on = vtx_flash_visible(now_ms);
    opt.show_cursor = true;
    int scale = 0;
    const TermPictureArea picture = preview_picture_area(terminal_graphics(), cols, rows, scale);
    if (picture.cols > 0) {
        // The picture lies over these cells: they stay blank, so no frame writes there.
        for (int r = picture.row; r < picture.row + picture.rows && r < rows; ++r)
            for (int c = picture.col; c < picture.col + picture.cols && c < cols; ++c)
                grid[static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c)] =
                    TermCell{U' ', 0xFFFFFF, 0x000000, TERM_RGB};
        const bool phase_changed = vtx_any_flash(s) && opt.flash_on != g_preview.picture_phase;
        if (!g_preview.picture_drawn || g_preview.picture_codes != g_preview.codes_seen || phase_changed)
            terminal_request_picture();
    } else {
        vtx_draw_term(s, opt, grid, cols, rows, PREVIEW_COL, 0);
        g_preview.picture_drawn = false;
    }
    draw_marks(grid, cols, rows, picture.cols > 0 ? scale : 0, terminal_graphics().cell_height);
    if (rows > PREVIEW_STATUS_ROW) {
        const std::u32string line = preview_status_text(serial_port_label(0));
        TermCell* out = grid + static_cast<size_t>(PREVIEW_STATUS_ROW) * static_cast<size_t>(cols) + PREVIEW_COL;
        for (size_t i = 0; i < line.size(); ++i) out[i] = TermCell{line[i], STATUS_FG, STATUS_BG, 0};
    }
    // Flashing cells change phase without any new code: keep frames coming
    // while there are some (only the changed cells are written).
    if (vtx_any_flash(s)) terminal_request_frame();
}

void preview_set_clock(uint64_t (*now_ms)()) { g_clock = now_ms != nullptr ? now_ms : steady_ms; }

bool preview_marks_pending() { return g_marks.pending; }
