/*
 * Builds one grid of terminal cells from the PC screen, an overlay and a status row, then appends
 * to a string the escape sequences that bring the terminal to it. TermScreen carries between calls
 * what the terminal is believed to show: the cells, the pen and the cursor's place, so that a
 * frame writes just the differences. The string must therefore reach the terminal whole and in
 * order. The cursor is placed after the frame, since writing cells moves it. A notice for a window
 * too small wipes that memory, and the next frame repaints everything.
 */
#include "console/term_render.h"

#include "console/cp437.h"
#include "console/text_console.h"

namespace {
// ANSI colour number of PC colours 0-7: the two orders swap blue and red,
// cyan and yellow (PC brown).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr TermCell kBlank{U' ', 0xAAAAAA, 0x000000, 0};

bool same(const TermCell& a, const TermCell& b) {
    return a.ch == b.ch && a.fg == b.fg && a.bg == b.bg && a.flags == b.flags;
}

// Digits come out last first, so they are gathered in buf and copied backwards; the do loop makes
// 0 give one digit. n must not be negative.
void append_int(std::string& out, int n) {
    char buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (len > 0) out.push_back(buf[--len]);
}

void append_cup(std::string& out, int row, int col) {
    out += "\x1b[";
    append_int(out, row + 1);
    out.push_back(';');
    append_int(out, col + 1);
    out.push_back('H');
}

// Moves the terminal's cursor from (row, col) to (to_row, to_col) with the
// shortest sequence: a relative move (backspace, carriage return, CUU/CUD/CUF/
// CUB) when the position is known and only one coordinate changes, else CUP.
// A key that moves the cursor one cell then costs 1 to 3 bytes instead of 8.
void append_move(std::string& out, int row, int col, int to_row, int to_col) {
    std::string best;
    append_cup(best, to_row, to_col);
    if (row >= 0 && col >= 0) {
        std::string rel;
        auto csi = [&rel](int n, char final) {
            rel = "\x1b[";
            // A missing count means 1 to the terminal, so 1 is left out. Callers skip the call
            // when the cursor is already in place: a distance of 0 would also lose its count and
            // move one cell.
            if (n > 1) append_int(rel, n);
            rel.push_back(final);
        };
        if (row == to_row) {
            if (to_col == 0) rel = "\r";
            else if (to_col == col - 1) rel = "\b";
            else if (to_col < col) csi(col - to_col, 'D');
            else csi(to_col - col, 'C');
        } else if (col == to_col) {
            if (to_row < row) csi(row - to_row, 'A');
            else csi(to_row - row, 'B');
        }
        // From row 5, column 10 to row 5, column 14 this picks ESC [ 4 C, 4 bytes, over ESC [ 6 ;
        // 15 H, 7 bytes; when both coordinates change, rel stays empty and CUP is used.
        if (!rel.empty() && rel.size() < best.size()) best = rel;
    }
    out += best;
}

// One SGR colour parameter list: "38;2;R;G;B", "38;5;N" or "3x"/"9x" (base 30 or 40).
void append_colour(std::string& out, uint32_t rgb, bool background, bool truecolor, bool palette256) {
    if (palette256 && !truecolor) {
        out += background ? "48;5;" : "38;5;";
        append_int(out, nearest_256_colour(rgb));
        return;
    }
    if (truecolor) {
        out += background ? "48;2;" : "38;2;";
        append_int(out, static_cast<int>((rgb >> 16) & 0xFF));
        out.push_back(';');
        append_int(out, static_cast<int>((rgb >> 8) & 0xFF));
        out.push_back(';');
        append_int(out, static_cast<int>(rgb & 0xFF));
        return;
    }
    // PC colour 12 as a background gives 90 + 10 + kPcToAnsi[4] = 101; PC colour 1 as text gives
    // 30 + 4 = 34.
    const int pc = nearest_pc_colour(rgb);
    const int base = (pc < 8 ? 30 : 90) + (background ? 10 : 0);
    append_int(out, base + kPcToAnsi[pc & 7]);
}

// Sets the terminal's pen to the cell's colours and flags, writing only what differs.
void set_pen(TermScreen& s, const TermCell& c, bool truecolor, std::string& out) {
    if (s.pen_known && s.pen.fg == c.fg && s.pen.bg == c.bg && s.pen.flags == c.flags) return;
    struct Flag {
        uint8_t bit;
        int on, off;
    };
    static constexpr Flag kFlags[] = {{TERM_BOLD, 1, 22}, {TERM_BLINK, 5, 25}, {TERM_UNDERLINE, 4, 24},
                                      {TERM_INVERSE, 7, 27}};
    out += "\x1b[";
    bool first = true;
    auto sep = [&] {
        if (!first) out.push_back(';');
        first = false;
    };
    // With the pen unknown, a reset comes first; every flag then counts as off and both colours
    // are written.
    if (!s.pen_known) {
        sep();
        out.push_back('0');
    }
    for (const Flag& f : kFlags) {
        const bool want = (c.flags & f.bit) != 0;
        const bool have = s.pen_known && (s.pen.flags & f.bit) != 0;
        if (want == have) continue;
        sep();
        append_int(out, want ? f.on : f.off);
    }
    // A cell that changes only TERM_RGB writes its colours again in the other palette.
    const bool palette256 = s.palette256 && (c.flags & TERM_RGB) != 0;
    const bool palette_changed = s.palette256 && s.pen_known && ((s.pen.flags ^ c.flags) & TERM_RGB) != 0;
    if (!s.pen_known || s.pen.fg != c.fg || palette_changed) {
        sep();
        append_colour(out, c.fg, false, truecolor, palette256);
    }
    if (!s.pen_known || s.pen.bg != c.bg || palette_changed) {
        sep();
        append_colour(out, c.bg, true, truecolor, palette256);
    }
    out.push_back('m');
    s.pen = c;
    s.pen_known = true;
}
}  // namespace

// Attribute 0x9F: the low four bits give 15, white text; bits 4 to 6 give 1, a blue background;
// bit 7 sets blinking, which leaves only colours 0 to 7 for backgrounds.
TermCell pc_cell(uint8_t ch, uint8_t attr) {
    return TermCell{cp437_to_unicode(ch), pc_colour(attr & 0x0F), pc_colour((attr >> 4) & 0x07),
                    static_cast<uint8_t>((attr & 0x80) ? TERM_BLINK : 0)};
}

void compose_frame(const uint8_t* pc_cells, TermCell* grid, int cols, int rows, TermOverlayDraw draw, void* ctx,
                   uint64_t now_ms, const uint8_t* status_cells, int cover_cols, int cover_rows, int status_cols) {
    if (cols <= 0 || rows <= 0) return;
    const int pc_rows = rows < SCREEN_ROWS ? rows : SCREEN_ROWS;
    const int pc_cols = cols < SCREEN_COLS ? cols : SCREEN_COLS;
    auto place_pc = [&](bool covered) {
        for (int r = 0; r < pc_rows; ++r)
            for (int c = 0; c < pc_cols; ++c) {
                if (covered && r < cover_rows && c < cover_cols) continue;
                const uint8_t* cell = pc_cells + (r * SCREEN_COLS + c) * 2;
                grid[r * cols + c] = pc_cell(cell[0], cell[1]);
            }
        // The status row sits just under the PC screen, so a terminal of exactly SCREEN_ROWS rows
        // shows none.
        if (status_cells != nullptr && rows > SCREEN_ROWS)
            for (int c = 0; c < cols && c < status_cols; ++c)
                grid[SCREEN_ROWS * cols + c] = pc_cell(status_cells[c * 2], status_cells[c * 2 + 1]);
    };
    for (int i = 0; i < cols * rows; ++i) grid[i] = kBlank;
    place_pc(false);
    if (draw != nullptr) {
        draw(ctx, grid, cols, rows, now_ms);
        // The overlay can write anywhere in the grid, so the PC screen goes over it again, all but
        // the covered corner. The status row is put back too, whatever the cover.
        place_pc(true);
    }
}

void term_render_frame(TermScreen& s, const TermCell* grid, int cols, int rows, bool truecolor, std::string& out) {
    const size_t n = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    // On the first frame, after a notice or after a resize, the record no longer matches the
    // terminal: every cell is written without comparing, and the pen and position start unknown.
    const bool full = s.notice || s.cols != cols || s.rows != rows || s.shown.size() != n;
    if (full) {
        s.shown.assign(n, TermCell{});
        s.cols = cols;
        s.rows = rows;
        s.notice = false;
        s.pen_known = false;
        s.row = s.col = -1;
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const size_t i = static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
            const TermCell& want = grid[i];
            if (!full && same(s.shown[i], want)) continue;
            // Neighbouring changed cells need no move between them, since writing a character
            // already advances the cursor.
            if (s.row != r || s.col != c) append_move(out, s.row, s.col, r, c);
            set_pen(s, want, truecolor, out);
            append_utf8(out, want.ch);
            s.shown[i] = want;
            s.row = r;
            // Past the last column the terminal waits to wrap: position unknown.
            s.col = c + 1 < cols ? c + 1 : -1;
        }
    }
}

void term_render_forget(TermScreen& s, int col, int row, int cols, int rows) {
    // No frame is recorded, as before the first one or after a notice: the next frame is full
    // anyway.
    if (s.shown.empty()) return;
    // No cell holds this character, so every cell of the area differs from what a frame wants.
    constexpr char32_t UNKNOWN = 0xFFFFFFFF;
    for (int r = row < 0 ? 0 : row; r < row + rows && r < s.rows; ++r)
        for (int c = col < 0 ? 0 : col; c < col + cols && c < s.cols; ++c)
            s.shown[static_cast<size_t>(r) * static_cast<size_t>(s.cols) + static_cast<size_t>(c)].ch = UNKNOWN;
}

void term_render_cursor(TermScreen& s, int col, int row, bool block, std::string& out) {
    // The PC cursor may sit one past the last column (behind a full line).
    col = col < 0 ? 0 : col >= SCREEN_COLS ? SCREEN_COLS - 1 : col;
    row = row < 0 ? 0 : row >= SCREEN_ROWS ? SCREEN_ROWS - 1 : row;
    if (block && !s.block_shape) {
        out += "\x1b[2 q";
        s.block_shape = true;
    }
    if (s.row != row || s.col != col) {
        append_move(out, s.row, s.col, row, col);
        s.row = row;
        s.col = col;
    }
}

namespace {
// `utf8` cut to `cells` characters (one cell each).
void append_cut(std::string& out, const std::string& utf8, int cells) {
    int shown = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so only the others count. Cutting
        // "80×25" to 3 cells keeps four bytes: × takes two, and its second is copied before the
        // next lead byte ends the loop.
        const bool lead = (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
        if (lead && shown++ >= cells) break;
        out.push_back(utf8[i]);
    }
}
}  // namespace

void term_render_notice(TermScreen& s, int cols, int rows, int need_rows, bool refused, std::string& out) {
    if (s.notice && s.cols == cols && s.rows == rows && s.notice_rows == need_rows && s.notice_refused == refused)
        return;
    std::string need = "80\u00d7";
    append_int(need, need_rows);
    std::string size;
    append_int(size, cols);
    size += "\u00d7";
    append_int(size, rows);
    std::vector<std::string> lines = {
        "vtxed a besoin d'une fen\u00eatre d'au moins " + need + " ;",
        "celle-ci fait " + size + ".",
        "Agrandissez-la : l'\u00e9cran revient tel quel.",
    };
    if (refused) lines.emplace_back("Touche refus\u00e9e : la fen\u00eatre est trop petite.");
    // Colours are reset before the erase, as many terminals fill erased cells with the current
    // background.
    out += "\x1b[0m\x1b[H\x1b[2J";
    int r = 0;
    for (const std::string& line : lines) {
        if (r >= rows) break;
        append_cup(out, r++, 0);
        append_cut(out, line, cols);
    }
    // Emptying shown and setting notice make the next term_render_frame a full one; the values
    // kept below let the test at the top tell a repeated notice from a changed one.
    s.shown.clear();
    s.notice = true;
    s.notice_rows = need_rows;
    s.notice_refused = refused;
    s.cols = cols;
    s.rows = rows;
    s.pen_known = false;
    s.row = s.col = -1;
}
