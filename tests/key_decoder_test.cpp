/*
 * Feeds terminal input to the key decoder one byte at a time and checks the PC key bytes, beeps
 * and terminal replies that come out. Each check starts from a reset `KeyDecoder` and a new
 * `KeyOutput`; the decoder carries state from byte to byte, while the output gathers results until
 * the test reads them. The order is reset, feed, ask whether a sequence is pending, then report a
 * timeout where the input ends unfinished. Plain keys, function keys and UTF-8 go through one
 * large table, while waiting, mouse reports and terminal answers have tests of their own.
 */
#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// The braces build the string from two chars, so the leading zero is kept; a plain C string would
// end there. The cast lets scan codes above 127, such as 152 for Alt-Up, fit into a char with the
// same bit pattern.
std::string ext(int scan) { return std::string{'\0', static_cast<char>(scan)}; }

struct Decoded {
    std::string bytes;
    int beeps;
    bool pending;  // still waiting for more after the last byte
};

// Feeds `in` as one read; with `timeout`, then reports that nothing more came.
Decoded decode(const std::string& in, bool timeout) {
    KeyDecoder d;
    key_decoder_reset(d);
    KeyOutput out;
    for (char c : in) key_decoder_feed(d, static_cast<uint8_t>(c), out);
    // Must be read before the timeout below, which ends the wait: a lone Escape is pending here,
    // but no longer once the timeout has turned it into a key.
    const bool pending = key_decoder_pending(d);
    if (timeout) key_decoder_timeout(d, out);
    return {out.bytes, out.beeps, pending};
}

// One row of the table, filled by position. Rows that leave out the last two fields expect silence
// and a decoder that is waiting for nothing.
struct Case {
    const char* what;
    std::string in;
    std::string want;
    int beeps = 0;
    // Serves twice: it makes `decode` report a timeout, and it is also the value expected of
    // `Decoded::pending`.
    bool timeout = false;  // the input ends unfinished: the decoder must wait
};

// Adds the Escape byte at run time because a hex escape in a literal takes in every hex digit
// after it: "\x1b" written directly before an "a" or "B" would be read as one longer number.
std::string esc(const std::string& s) {
    std::string r(1, '\x1b');
    return r.append(s);
}

// Inputs given as literals end at their first zero byte, which is why Ctrl-@ is built with an
// explicit length. "\xc3" and "a" are separate literals for the same reason that `esc` exists:
// joined, the "a" would become part of the hex number.
std::vector<Case> cases() {
    std::vector<Case> t = {
        {"letter", "a", "a"},
        {"Ctrl-C types 3", "\x03", "\x03"},
        {"Tab", "\t", "\t"},
        {"Enter", "\r", "\r"},
        {"Backspace DEL", "\x7f", "\x08"},
        {"Backspace BS", "\x08", "\x08"},
        {"Ctrl-@ is extended, not a bare 0", std::string(1, '\0'), ext(3)},
        {"lone Escape", "\x1b", "\x1b", 0, true},
        {"Escape twice", "\x1b\x1b", "\x1b\x1b", 0, true},
        {"keys in one read", "a\x1b[Ab", std::string("a").append(ext(72)).append("b")},
        // Arrows, normal and application mode.
        {"Up", esc("[A"), ext(72)},
        {"Down", esc("[B"), ext(80)},
        {"Right", esc("[C"), ext(77)},
        {"Left", esc("[D"), ext(75)},
        {"Up app", esc("OA"), ext(72)},
        {"Down app", esc("OB"), ext(80)},
        {"Right app", esc("OC"), ext(77)},
        {"Left app", esc("OD"), ext(75)},
        // Home, End, Insert, Delete, PgUp, PgDn in every form.
        {"Home CSI H", esc("[H"), ext(71)},
        {"Home SS3 H", esc("OH"), ext(71)},
        {"Home 1~", esc("[1~"), ext(71)},
        {"Home rxvt 7~", esc("[7~"), ext(71)},
        {"End CSI F", esc("[F"), ext(79)},
        {"End SS3 F", esc("OF"), ext(79)},
        {"End 4~", esc("[4~"), ext(79)},
        {"End rxvt 8~", esc("[8~"), ext(79)},
        {"Insert", esc("[2~"), ext(82)},
        {"Delete", esc("[3~"), ext(83)},
        {"PgUp", esc("[5~"), ext(73)},
        {"PgDn", esc("[6~"), ext(81)},
        // Function keys, other forms.
        {"F1 11~", esc("[11~"), ext(59)},
        {"F4 14~", esc("[14~"), ext(62)},
        {"F1 Linux", esc("[[A"), ext(59)},
        {"F3 Linux", esc("[[C"), ext(61)},
        {"F5 Linux", esc("[[E"), ext(63)},
        {"F5", esc("[15~"), ext(63)},
        {"rxvt Ctrl-F1", esc("[11^"), ext(94)},
        {"rxvt Ctrl-F10", esc("[21^"), ext(103)},
        {"rxvt Shift-F3", esc("[25~"), ext(86)},
        {"rxvt Shift-F10", esc("[34~"), ext(93)},
        {"F1 with digit modifier", esc("O2P"), ext(84)},
        // Modified cursor keys and precedence (Alt over Ctrl over Shift).
        {"Shift-Up is Up", esc("[1;2A"), ext(72)},
        {"Ctrl-Right", esc("[1;5C"), ext(116)},
        {"Alt-Up", esc("[1;3A"), ext(152)},
        {"Ctrl-Alt-F1 is Alt-F1", esc("[1;7P"), ext(104)},
        {"Ctrl-Shift-F5 is Ctrl-F5", esc("[15;6~"), ext(98)},
        {"rxvt Shift-Up", esc("[a"), ext(72)},
        {"rxvt Ctrl-Up", esc("Oa"), ext(141)},
        {"Shift-Tab", esc("[Z"), ext(15)},
        {"keypad Enter", esc("OM"), "\r"},
        // The meta form.
        {"meta Alt-F1", esc("\x1bOP"), ext(104)},
        {"meta Alt-F5", esc("\x1b[15~"), ext(108)},
        {"meta Alt-F2 Linux", esc("\x1b[[B"), ext(105)},
        {"meta Alt-Down", esc("\x1b[B"), ext(160)},
        {"Alt-x", esc("x"), ext(45)},
        {"Alt-X", esc("X"), ext(45)},
        {"Escape then Alt-x", esc("\x1bx"), std::string("\x1b").append(ext(45))},
        {"Alt-Backspace", esc("\x7f"), ext(14)},
        // UTF-8.
        {"e acute", "\xc3\xa9", "\x82"},
        {"box vertical", "\xe2\x94\x82", "\xb3"},
        {"no-break space", "\xc2\xa0", "\xff"},
        {"euro sign: not in CP437", "\xe2\x82\xac", "", 1},
        {"emoji", "\xf0\x9f\x98\x80", "", 1},
        {"smiley glyph refused", "\xe2\x98\xba", "", 1},
        {"stray continuation", "\xa9", "", 1},
        {"overlong", "\xc0\xaf", "", 2},
        {"overlong 3 bytes", "\xe0\x80\x80", "", 1},
        {"surrogate", "\xed\xa0\x80", "", 1},
        {"cut by a letter", "\xc3" "a", "a", 1},
        {"cut by the end", "\xc3", "", 1, true},
        {"Alt + character: dropped quietly", esc("\xc3\xa9"), ""},
        {"Latin-1 byte", "\xe9", "", 1, true},
        // Unknown sequences: swallowed whole, never typed.
        {"unknown tilde", esc("[99~"), ""},
        {"unknown then letter", esc("[99~") + "a", "a"},
        {"private reply", esc("[?1;2c"), ""},
        {"too many parameters", esc("[1;2;3;4;5~"), ""},
        {"unknown SS3", esc("Ox"), ""},
        {"unknown Linux", esc("[[Z"), ""},
        {"keypad 5", esc("[E"), ""},
        {"unfinished CSI", esc("[15"), "", 0, true},
        {"unfinished SS3", esc("O"), "", 0, true},
        {"Alt-[ alone", esc("["), "", 0, true},
        {"ESC restarts a sequence", esc("[15") + esc("[A"), ext(72)},
        {"a control cuts a sequence", esc("[1\r"), "\r"},
        {"Alt + punctuation", esc(","), ""},
    };
    // F1-F10 with each modifier, xterm forms.
    const std::string fn[10] = {"P", "Q", "R", "S", "15~", "17~", "18~", "19~", "20~", "21~"};
    // `base` is the scan code of F1 under that modifier, and the other nine keys follow it without
    // a gap. With "5", F1 gives 94 and F5 gives 94 + 4 = 98, the same code the Ctrl-Shift-F5 row
    // above expects.
    const struct {
        const char* mod;
        int base;
    } mods[] = {{"", 59}, {"2", 84}, {"5", 94}, {"3", 104}};
    for (const auto& m : mods) {
        for (int i = 0; i < 10; ++i) {
            const std::string mod = m.mod;
            std::string seq;
            // F1 to F4 end in a letter and F5 to F10 in a number with a tilde, so a modifier goes
            // in at different places. For i = 0 and "5" the sequence is "[1;5P"; for i = 4 the
            // first two characters of "15~" are taken, then ";5" and the tilde, giving "[15;5~".
            // Without a modifier these are "OP" and "[15~".
            if (i < 4 && mod.empty())
                seq.append("O").append(fn[i]);
            else if (i < 4)
                seq.append("[1;").append(mod).append(fn[i]);
            else
                seq.append("[").append(fn[i], 0, 2).append(mod.empty() ? "" : ";").append(mod).append("~");
            t.push_back({"F-key table", esc(seq), ext(m.base + i)});
        }
    }
    // Alt + a digit: the PC's Alt-1 .. Alt-9, Alt-0 (120 .. 129).
    for (int i = 0; i < 10; ++i)
        t.push_back({"Alt+digit", esc(std::string(1, static_cast<char>('0' + (i + 1) % 10))), ext(120 + i)});
    return t;
}
}  // namespace

// Every row gets its own decoder through `decode`, so a sequence left open by one row cannot
// change the next. The row's name is printed on a mismatch, since the loop alone would not tell
// which input failed.
TEST(KeyDecoder, SequencesGiveThePcBytes) {
    for (const Case& c : cases()) {
        const Decoded d = decode(c.in, c.timeout);
        EXPECT_EQ(d.bytes, c.want) << c.what;
        // The count is exact, so refusing a character must not beep for each of its bytes: the
        // three bytes of the euro sign give 1. The overlong pair C0 AF is expected to give 2, the
        // overlong E0 80 80 only 1.
        EXPECT_EQ(d.beeps, c.beeps) << c.what;
        // A finished sequence needs no wait; an unfinished one must not guess.
        EXPECT_EQ(d.pending, c.timeout) << c.what;
    }
}

// Output is never cleared here, so each expectation repeats the bytes of the earlier steps. The
// first Escape must become part of the Up key and leave no byte of its own; only the second,
// followed by a timeout, is typed.
TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
    KeyDecoder d;
    key_decoder_reset(d);
    KeyOutput out;
    key_decoder_feed(d, 0x1b, out);
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_TRUE(key_decoder_pending(d));
    // The rest of a sequence arriving in the next read still belongs to it.
    key_decoder_feed(d, '[', out);
    key_decoder_feed(d, 'A', out);
    EXPECT_EQ(out.bytes, ext(72));
    key_decoder_feed(d, 0x1b, out);
    key_decoder_timeout(d, out);
    EXPECT_EQ(out.bytes, ext(72) + "\x1b");
    EXPECT_FALSE(key_decoder_pending(d));
    // After the timeout the decoder starts afresh.
    key_decoder_feed(d, 'O', out);
    // 'O' is the telling letter: after a pending Escape it would open a sequence and type nothing,
    // so its appearance shows that the timeout really dropped the Escape state.
    EXPECT_EQ(out.bytes, ext(72) + "\x1b" + "O");
}

// Nine prefixes with 256 bytes each make 2304 short inputs, covering the start, the middle of
// escape sequences and cut UTF-8 characters.
TEST(KeyDecoder, EveryByteLeavesItInAUsableState) {
    // Any byte after any prefix: never more than a few output bytes, and a
    // plain letter afterwards (after a timeout) is always typed.
    const std::string prefixes[] = {"", "\x1b", "\x1b\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\x1b[[", "\xe2", "\xe2\x94"};
    for (const std::string& p : prefixes) {
        for (int b = 0; b < 256; ++b) {
            KeyDecoder d;
            key_decoder_reset(d);
            KeyOutput out;
            for (char c : p) key_decoder_feed(d, static_cast<uint8_t>(c), out);
            key_decoder_feed(d, static_cast<uint8_t>(b), out);
            // Closes whatever the byte left open. Without it, a final 0x1b would still be waiting
            // and would take the 'k' below for Alt-k.
            key_decoder_timeout(d, out);
            // The bound leaves room for a plain key followed by an extended one: Escape, Escape,
            // 'x' gives 0x1b and then the two bytes of Alt-x, three in all.
            EXPECT_LE(out.bytes.size(), 4u) << "prefix size " << p.size() << " byte " << b;
            const size_t before = out.bytes.size();
            key_decoder_feed(d, 'k', out);
            // Stops the test when nothing was added, so `back()` below is not called on an empty
            // string.
            ASSERT_EQ(out.bytes.size(), before + 1);
            EXPECT_EQ(out.bytes.back(), 'k');
        }
    }
}

TEST(KeyDecoder, MouseReportsAreKeysOnlyWhileTaken) {
    // The flag is set after the reset, so the reset cannot undo it. The lambda returns only the
    // typed bytes; beeps and replies are not looked at.
    auto feed = [](const std::string& in, bool mouse) {
        KeyDecoder d;
        key_decoder_reset(d);
        d.mouse = mouse;
        KeyOutput out;
        for (char c : in) key_decoder_feed(d, static_cast<uint8_t>(c), out);
        return out.bytes;
    };
    // A mouse event is five bytes: zero, SCAN_MOUSE, the button state, the column and the row. A
    // final 'm' instead of 'M' means release and gives 0x80 as the state. One byte holds each
    // coordinate, so column 300 becomes 255.
    const std::string mouse = ext(SCAN_MOUSE);
    // A trailing 'k' after a dropped report shows that exactly the report was swallowed: a
    // leftover byte would appear before it, and a decoder still inside the sequence would eat it.
    const struct {
        const char* what;
        std::string in, want;
    } cases[] = {
        {"left pressed at column 5, row 3", "\x1b[<0;5;3M", mouse + std::string{'\0', 5, 3}},
        {"right pressed", "\x1b[<2;40;25M", mouse + std::string{2, 40, 25}},
        {"dragged with the left button", "\x1b[<32;6;3M", mouse + std::string{'\x20', 6, 3}},
        {"let go", "\x1b[<0;6;3m", mouse + std::string{'\x80', 6, 3}},
        {"far columns are cut to 255", "\x1b[<0;300;2M", mouse + std::string{'\0', '\xff', 2}},
        {"the wheel is dropped", "\x1b[<64;5;3Mk", "k"},
        {"a report of two numbers is dropped", "\x1b[<0;5Mk", "k"},
        {"another key after it", "\x1b[<0;1;1M\x1b[A", mouse + std::string{'\0', 1, 1} + ext(72)},
    };
    for (const auto& c : cases) EXPECT_EQ(feed(c.in, true), c.want) << c.what;
    EXPECT_EQ(feed("\x1b[<0;5;3Mk", false), "k") << "reports in flight after the painter are dropped";
    EXPECT_EQ(feed("\x1b[<A", true), "") << "'<' then a letter is no key";
}

// Mode 1016: the terminal's answer that it is set (DECRQM), never typed;
// once the decoder knows, reports count pixels, two bytes each.
TEST(KeyDecoder, MouseReportsInPixels) {
    // The number after 1016 decides: 1 and 3 count as set, 0 and 2 do not. Mode number and ending
    // must match too, so 1006 or a final 'c' leaves the flag off.
    const struct {
        const char* what;
        std::string in;
        bool pixels;
        std::string keys;
    } answers[] = {
        {"set", "\x1b[?1016;1$yk", true, "k"},
        {"permanently set", "\x1b[?1016;3$y", true, ""},
        {"reset", "\x1b[?1016;2$yk", false, "k"},
        {"not recognised", "\x1b[?1016;0$y", false, ""},
        {"another mode", "\x1b[?1006;1$y", false, ""},
        {"device attributes are no mode", "\x1b[?1016;1c", false, ""},
    };
    for (const auto& a : answers) {
        KeyDecoder d;
        key_decoder_reset(d);
        KeyOutput out;
        for (char c : a.in) key_decoder_feed(d, static_cast<uint8_t>(c), out);
        EXPECT_EQ(out.replies.mouse_pixels, a.pixels) << a.what;
        EXPECT_EQ(out.bytes, a.keys) << a.what;
    }
    // Both flags are set by hand here, so the pixel format is tested apart from the answer that
    // announces it.
    KeyDecoder d;
    key_decoder_reset(d);
    d.mouse = true;
    d.mouse_pixels = true;
    KeyOutput out;
    for (char c : std::string("\x1b[<32;700;1234M")) key_decoder_feed(d, static_cast<uint8_t>(c), out);
    // Each coordinate is sent high byte first: 700 = 2 * 256 + 188 and 1234 = 4 * 256 + 210. With
    // the zero, the scan code and the button byte this makes seven bytes.
    const std::string want = ext(SCAN_MOUSE_PIXELS) + std::string{'\x20', 2, static_cast<char>(700 - 512), 4,
                                                                  static_cast<char>(1234 - 1024)};
    EXPECT_EQ(out.bytes, want) << "a drag at pixel 700, 1234";
}

// The answers to the graphics queries come among the keys: they are reported, never typed, and
// the keys around them are kept.
TEST(KeyDecoder, TerminalAnswersAreReportedNotTyped) {
    // Sixel needs 4 as a whole parameter, so 42 and 14 do not count. Kitty needs both the image
    // number 31 and "OK". The cell size arrives height first: "6;20;10t" means 10 wide and 20
    // high, the reverse of the two columns here.
    const struct {
        const char* what;
        std::string in, keys;
        bool attributes, sixel, kitty;
        int cell_w, cell_h;
    } cases[] = {
        {"xterm with sixel", "\x1b[?63;1;2;4;6;9;15;22c", "", true, true, false, 0, 0},
        {"4 as the last attribute", "\x1b[?62;4c", "", true, true, false, 0, 0},
        {"tmux: no 4", "\x1b[?1;2c", "", true, false, false, 0, 0},
        {"42 is not 4", "\x1b[?62;42;14c", "", true, false, false, 0, 0},
        {"kitty OK, then the attributes", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", "", true, false, true, 0, 0},
        {"kitty OK with more keys", "\x1b_Gi=31,p=1;OK\x1b\\", "", false, false, true, 0, 0},
        {"kitty refuses", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\", "", false, false, false, 0, 0},
        {"another image's answer", "\x1b_Gi=3;OK\x1b\\", "", false, false, false, 0, 0},
        {"cell size", "\x1b[6;20;10t", "", false, false, false, 10, 20},
        {"keys around the answers", "a\x1b[?62;4cb\x1b_Gi=31;OK\x1b\\c\x1b[A", std::string("abc") + ext(72), true, true,
         true, 0, 0},
        {"an APC cut by another sequence", "\x1b_Gi=31;O\x1b[Bx", ext(80) + "x", false, false, false, 0, 0},
    };
    for (const auto& c : cases) {
        KeyDecoder d;
        key_decoder_reset(d);
        // A new output for each case keeps a reply found in one from showing up in the next;
        // replies that did not come are expected as false or 0.
        KeyOutput out;
        for (char ch : c.in) key_decoder_feed(d, static_cast<uint8_t>(ch), out);
        EXPECT_EQ(out.bytes, c.keys) << c.what;
        EXPECT_EQ(out.replies.attributes, c.attributes) << c.what;
        EXPECT_EQ(out.replies.sixel, c.sixel) << c.what;
        EXPECT_EQ(out.replies.kitty, c.kitty) << c.what;
        EXPECT_EQ(out.replies.cell_width, c.cell_w) << c.what;
        EXPECT_EQ(out.replies.cell_height, c.cell_h) << c.what;
        // No timeout is reported in this test, so the decoder itself must notice the end of each
        // answer, including the APC that is cut short by the Down key.
        EXPECT_FALSE(key_decoder_pending(d)) << c.what;
    }
}
