#include "compiler/import.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "compiler/keywords.h"
#include "compiler/param_tables.h"
#include "compiler/text_codes.h"
#include "videotex/vtx_codes.h"
#include "videotex/vtx_photo.h"

// What each code looks like as a source line, and the rule of the line
// compiler that sends it back:
//
// | codes                                   | source line                    | rule       |
// |-----------------------------------------|--------------------------------|------------|
// | the codes of a fixed keyword (C0 codes, | the keyword (CRLF before        | keywords   |
// | ESC pairs, DEBROLL, MASQON ...)         | RETOUR, the longest first)     |            |
// | rows of 1F rr cc 1B bb 20 [12 nn], the  | FIL R1 C1 R2 C2 L              | FIL        |
// | rows one after another, up or down      |                                |            |
// | 1F rr cc, rr and cc in 40..7F           | POS RR CC (RR, CC 00..63)      | POS        |
// | 12 nn, nn in 40..7F                     | REP NN (00..63)                | REP        |
// | a mosaic 21..3F, 5F or 60..7E after SO  | "#" and its keypad digits      | mosaic     |
// | 22, the double quote                    | #8 (no text line can send it)  | mosaic     |
// | one lone 5F, 60, 7B, 7C, 7D or 7E in    | HORB, HORM, VERG, VERM, VERD,  | keywords   |
// | the text set, a lone 20 in either set   | HORH; VALIDE                   |            |
// | 19 and an accent and a letter, or 19    | the code page 437 letter or    | text       |
// | and a G2 symbol, in TEXT_CHAR_TABLE     | symbol, in a text line (é)     |            |
// | any other code, the rest of a text run  | a character of a text line     | text       |
// | a photo (vtx_photo), every byte of it   | raw text lines ('...), and      | raw text,  |
// |                                         | text lines for an apostrophe   | text       |
//
// Codes are taken on 7 bits, as the terminal reads them. A text line sends
// positions 1..24 up to a closing quote, so it carries any code but 22; the
// import closes every text line of fewer than 24 characters with a quote, so
// trailing spaces are sent exactly. Control codes (00..1F, 7F) stand in the
// line as themselves; a byte 80..FF is written only as a letter or symbol the
// text rule sends through SS2. Accents sent with 16 instead of SS2, which the
// terminal also takes, stay codes: the letter would send 19, not 16.
//
// A photo is the exception to the 7 bits: a terminal that shows photos reads
// all eight bits of its messages, so its bytes come back as they are, in raw
// text lines (an apostrophe at position 0: every byte up to a closing
// apostrophe goes unchanged, no accent through SS2) and, for an apostrophe,
// in a text line.

namespace {

constexpr int TEXT_ROOM = LINE_TEXT - 1;  // positions 1..24 of a text line

SourceLine blank_line() {
    SourceLine l;
    l.fill(' ');
    return l;
}

SourceLine line_of(const char* text) {
    SourceLine l = blank_line();
    for (size_t i = 0; i < l.size() && text[i] != '\0'; ++i) l[i] = static_cast<unsigned char>(text[i]);
    return l;
}

// The keyword whose codes start the stream at i, the longest first; none for
// the one-character keywords of printable codes, which stand for themselves
// in text lines unless they stand alone (lone_keyword).
const Keyword* keyword_at(const std::vector<unsigned char>& b, size_t i) {
    const Keyword* best = nullptr;
    for (const Keyword& k : KEYWORDS) {
        if (k.count == 1 && k.codes[0] >= SP) continue;
        if (best != nullptr && k.count <= best->count) continue;
        if (i + k.count > b.size()) continue;
        if (std::memcmp(&b[i], k.codes, k.count) == 0) best = &k;
    }
    return best;
}

// The one-character keyword sending the printable code c, or none.
const Keyword* lone_keyword(unsigned char c) {
    for (const Keyword& k : KEYWORDS)
        if (k.count == 1 && k.codes[0] == c && c >= SP) return &k;
    return nullptr;
}

// The keypad digits of mosaic code c, in the order 7 8 4 5 1 2, or false
// when no "#" line sends c. Every digit also sets MOSAIC_BASE, and the six
// together give 0x7F, which the rule sends as 0x5F.
bool mosaic_digits(unsigned char c, char digits[7]) {
    if (c == MOSAIC_ALL || (c & MOSAIC_BASE) == 0) {
        if (c != MOSAIC_FULL) return false;
        c = MOSAIC_ALL;
    }
    int n = 0;
    for (const MosaicBlock& block : MOSAIC_BLOCKS)
        if (c & block.bit) digits[n++] = block.digit;
    digits[n] = '\0';
    return n > 0;
}

struct Layout {
    std::vector<SourceLine> lines;  // the first `keep` lines
    size_t keep = 0;
    size_t count = 0;               // lines laid out, kept or not
    unsigned char text[TEXT_ROOM];  // the text line being filled
    int text_len = 0;
    bool raw = false;  // the line being filled is a raw text line
    // The run of text characters since the last other line: its length, and
    // whether its first character may stand as a one-character keyword (a
    // printable code of the text set, or the space, also the empty mosaic).
    int run_len = 0;
    bool run_lone_ok = false;
};

void add_line(Layout& L, const SourceLine& l) {
    if (L.lines.size() < L.keep) L.lines.push_back(l);
    ++L.count;
}

void flush_text(Layout& L) {
    if (L.text_len == 0) return;
    const Keyword* k = (L.run_len == 1 && L.run_lone_ok) ? lone_keyword(L.text[0]) : nullptr;
    if (k != nullptr) {
        add_line(L, line_of(k->word));
    } else {
        const unsigned char mark = L.raw ? '\'' : '"';
        SourceLine l = blank_line();
        l[0] = mark;
        std::memcpy(&l[1], L.text, static_cast<size_t>(L.text_len));
        if (L.text_len < TEXT_ROOM) l[static_cast<size_t>(L.text_len) + 1] = mark;
        add_line(L, l);
    }
    L.text_len = 0;
    L.raw = false;
}

void put_text(Layout& L, unsigned char c, bool text_set) {
    if (L.text_len == TEXT_ROOM) flush_text(L);
    if (L.run_len == 0) L.run_lone_ok = text_set || c == ' ';
    ++L.run_len;
    L.text[L.text_len++] = c;
}

void put_line(Layout& L, const SourceLine& l) {
    flush_text(L);
    L.run_len = 0;
    add_line(L, l);
}

void put_line(Layout& L, const char* text) { put_line(L, line_of(text)); }

// A byte a text line sends as it is: no quote, no accent through SS2.
bool text_sends_as_is(unsigned char c) {
    uint8_t codes[3];
    return c != '"' && text_char_codes(c, codes) == 1 && codes[0] == c;
}

// A photo's bytes, all eight bits: raw text lines, which carry every byte
// but the apostrophe that closes them, and text lines, which carry the
// apostrophe and the bytes they send as they are. A line goes on while the
// next byte fits it.
void put_photo(Layout& L, const unsigned char* bytes, size_t n) {
    flush_text(L);
    L.run_len = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = bytes[i];
        const bool fits = L.raw ? c != '\'' : text_sends_as_is(c);
        if (L.text_len == TEXT_ROOM || (L.text_len > 0 && !fits)) flush_text(L);
        if (L.text_len == 0) L.raw = c != '\'';
        L.text[L.text_len++] = c;
    }
    flush_text(L);
}

bool is_field_code(unsigned char c) { return c >= FIELD_BASE && c <= 0x7F; }

// The text character that sends the SS2 sequence starting the stream at i
// (an accented letter or a G2 symbol), or 0; `length` gets its codes' count.
unsigned char text_char_at(const std::vector<unsigned char>& b, size_t i, size_t& length) {
    if (b[i] != SS2) return 0;
    for (size_t k = 0; k < TEXT_CHAR_COUNT; ++k) {
        const TextCharCodes& e = TEXT_CHAR_TABLE[k];
        // Entries of two and three codes are each the only byte sending them.
        if (e.count < 2 || i + e.count > b.size()) continue;
        if (std::memcmp(&b[i], e.codes, e.count) == 0) {
            length = e.count;
            return e.pc;
        }
    }
    return 0;
}

// One row as FIL sends it: 1F, 40 + row, 40 + column, ESC, a background
// colour, a space, and REP 40 + more when more is not 0.
struct FilRow {
    int row, col, colour, more;
    size_t length;
};

bool fil_row_at(const std::vector<unsigned char>& b, size_t i, FilRow& r) {
    if (i + 6 > b.size() || b[i] != US || !is_field_code(b[i + 1]) || !is_field_code(b[i + 2])) return false;
    if (b[i + 3] != ESC || b[i + 4] < BG_COLOUR || b[i + 4] >= BG_COLOUR + COLOURS || b[i + 5] != SP) return false;
    r = FilRow{b[i + 1] - FIELD_BASE, b[i + 2] - FIELD_BASE, b[i + 4] - BG_COLOUR, 0, 6};
    // A REP of 0 stays a REP line (FIL sends none when the columns are
    // equal), as does one whose far column no two-digit field says.
    if (i + 8 <= b.size() && b[i + 6] == REP && b[i + 7] > FIELD_BASE && b[i + 7] <= 0x7F &&
        r.col + b[i + 7] - FIELD_BASE <= 99) {
        r.more = b[i + 7] - FIELD_BASE;
        r.length = 8;
    }
    return true;
}

// The FIL line sending the rows that start the stream at i, and how many
// codes it stands for; 0 when they are not a FIL's. Rows running up come
// from a FIL whose first row is below its last, with the columns swapped.
size_t fil_at(const std::vector<unsigned char>& b, size_t i, char* line, size_t size) {
    FilRow first;
    if (!fil_row_at(b, i, first)) return 0;
    size_t end = i + first.length;
    int rows = 1;
    int step = 0;
    FilRow next;
    while (fil_row_at(b, end, next) && next.col == first.col && next.colour == first.colour &&
           next.more == first.more && next.length == first.length) {
        if (step == 0 && (next.row == first.row + 1 || next.row == first.row - 1)) step = next.row - first.row;
        if (step == 0 || next.row != first.row + step * rows) break;
        ++rows;
        end += next.length;
    }
    const int last_row = first.row + (rows - 1) * step;
    const int far_col = first.col + first.more;
    const char letter = FIL_COLOUR_LETTERS[first.colour];
    if (step < 0)
        std::snprintf(line, size, "FIL %02d %02d %02d %02d %c", first.row, far_col, last_row, first.col, letter);
    else
        std::snprintf(line, size, "FIL %02d %02d %02d %02d %c", first.row, first.col, last_row, far_col, letter);
    return end - i;
}

}  // namespace

namespace {
// Lays out the codes between two photos in `style`; stops, unless
// `count_all`, once the lines are more than L.keep. `mosaic_set` says
// which set the terminal is in, to tell mosaics from text: only the choice
// of line depends on it, never the codes sent.
void lay_out_codes(Layout& L, const unsigned char* bytes, size_t n, ImportStyle style, bool count_all,
                   bool& mosaic_set) {
    std::vector<unsigned char> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = bytes[i] & 0x7F;
    const size_t keep = L.keep;
    char buf[64];  // room for any field printf may write; lines are 25
    size_t i = 0;
    while (i < n && (count_all || L.count <= keep)) {
        const unsigned char c = b[i];
        if (style != IMPORT_PACKED) {
            if (const size_t fil = fil_at(b, i, buf, sizeof buf)) {
                put_line(L, buf);
                mosaic_set = false;
                i += fil;
                continue;
            }
            if (c == US && i + 2 < n && is_field_code(b[i + 1]) && is_field_code(b[i + 2])) {
                std::snprintf(buf, sizeof buf, "POS %02d %02d", b[i + 1] - FIELD_BASE, b[i + 2] - FIELD_BASE);
                put_line(L, buf);
                mosaic_set = false;
                i += 3;
                continue;
            }
            if (c == REP && i + 1 < n && is_field_code(b[i + 1])) {
                std::snprintf(buf, sizeof buf, "REP %02d", b[i + 1] - FIELD_BASE);
                put_line(L, buf);
                i += 2;
                continue;
            }
            if (const Keyword* k = keyword_at(b, i)) {
                put_line(L, k->word);
                if (k->codes[0] == SO) mosaic_set = true;
                if (k->codes[0] == SI || k->codes[0] == FF || k->codes[0] == RS) mosaic_set = false;
                i += k->count;
                continue;
            }
            char digits[7];
            if (style == IMPORT_READABLE && mosaic_set && mosaic_digits(c, digits)) {
                std::snprintf(buf, sizeof buf, "#%s", digits);
                put_line(L, buf);
                ++i;
                continue;
            }
        }
        size_t length = 0;
        if (const unsigned char letter = text_char_at(b, i, length)) {
            put_text(L, letter, !mosaic_set);
            i += length;
            continue;
        }
        if (c == '"') {
            // In the text set a comment at position 10 shows which character it is.
            put_line(L, mosaic_set || style == IMPORT_PACKED ? "#8" : "#8        \"");
            ++i;
            continue;
        }
        if (c == SO) mosaic_set = true;
        if (c == SI || c == FF || c == RS || c == US) mosaic_set = false;
        put_text(L, c, !mosaic_set);
        ++i;
    }
}

// Lays the page out in `style`, keeping its first `keep` lines in `out`.
// With `count_all` it goes on to the end to count every line; without, it
// stops as soon as the lines are more than `keep`. Returns the count. The
// photos are found one after the other, in constant memory.
size_t lay_out(const unsigned char* bytes, size_t n, ImportStyle style, size_t keep, bool count_all,
               std::vector<SourceLine>& out) {
    Layout L;
    L.keep = keep;
    bool mosaic_set = false;
    size_t at = 0;
    for (VtxPhoto p = vtx_next_photo(bytes, n, 0);; p = vtx_next_photo(bytes, n, p.end)) {
        lay_out_codes(L, bytes + at, p.begin - at, style, count_all, mosaic_set);
        if (p.begin >= n || (!count_all && L.count > keep)) break;
        put_photo(L, bytes + p.begin, p.end - p.begin);
        at = p.end;
    }
    flush_text(L);
    out = std::move(L.lines);
    return L.count;
}
}  // namespace

std::vector<SourceLine> import_lines(const unsigned char* bytes, size_t n, ImportStyle style) {
    std::vector<SourceLine> lines;
    lay_out(bytes, n, style, SIZE_MAX, true, lines);
    return lines;
}

// The styles in turn, each laid out only as far as the line limit; the
// packed one counts to the end, for the message of a page too long. No more
// than the limit's lines is ever held, however long the page.
ImportResult import_page(const unsigned char* bytes, size_t n) {
    ImportResult r{};
    for (ImportStyle style : {IMPORT_READABLE, IMPORT_COMPACT, IMPORT_PACKED}) {
        const size_t count = lay_out(bytes, n, style, IMPORT_MAX_LINES, style == IMPORT_PACKED, r.lines);
        r.style = style;
        r.needed = static_cast<int>(std::min<size_t>(count, INT_MAX));
        if (count <= static_cast<size_t>(IMPORT_MAX_LINES)) {
            r.ok = true;
            return r;
        }
    }
    r.ok = false;
    r.lines.clear();
    return r;
}
