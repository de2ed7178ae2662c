// The reader of what the terminal sends back: bytes of the line in, keys,
// notices and replies out.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "videotex/vtx_input.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Two upper-case digits and the terminating zero need three characters, so the buffer of four
// cannot truncate any byte value.
std::string hex(uint8_t b) {
    char s[4];
    std::snprintf(s, sizeof s, "%02X", b);
    return s;
}

// One reading as a short word: "key A", "key e+42" (accent 42), "fn 41",
// "notice 59", "cursor 34 68", "ctrl 0D", "esc", "ident 43 75 3C",
// "status 75 76", "routing 5A 44", "keyboard 41", "pos 5 25", "teleinfo",
// "parity", "unknown 1B 39 20".
std::string word(const VtxInEvent& ev) {
    switch (ev.kind) {
    case VTXIN_CHAR: {
        std::string s = "key ";
        // The code goes in as the character itself, so the space key reads as "key" followed by
        // two spaces.
        s.push_back(static_cast<char>(ev.code));
        // Accent 0 stands for no accent; otherwise its code follows in hexadecimal, as in "key
        // e+42".
        if (ev.accent != 0) s.append("+").append(hex(ev.accent));
        return s;
    }
    case VTXIN_G2: return "g2 " + hex(ev.code);
    case VTXIN_FUNCTION: return "fn " + hex(ev.code);
    case VTXIN_NOTICE: return "notice " + hex(ev.code);
    // A nonzero parameter is written before the final code: ESC [ 4 h gives "cursor 34 68", while
    // ESC [ A has none and gives "cursor 41".
    case VTXIN_CURSOR: return ev.param != 0 ? "cursor " + hex(ev.param) + " " + hex(ev.code) : "cursor " + hex(ev.code);
    case VTXIN_CONTROL: return "ctrl " + hex(ev.code);
    case VTXIN_ESCAPE: return "esc";
    case VTXIN_IDENT: return "ident " + hex(ev.a) + " " + hex(ev.b) + " " + hex(ev.c);
    case VTXIN_STATUS: return "status " + hex(ev.code) + " " + hex(ev.a);
    case VTXIN_ROUTING: return "routing " + hex(ev.a) + " " + hex(ev.b);
    case VTXIN_KEYBOARD: return "keyboard " + hex(ev.a);
    case VTXIN_POSITION: {
        std::string s = "pos ";
        // Row and column are decimal, unlike the other readings: the bytes 0x45 0x59 arrive here
        // as 5 and 25, each 0x40 less than the byte sent.
        s.append(std::to_string(ev.a)).append(" ").append(std::to_string(ev.b));
        return s;
    }
    case VTXIN_TELEINFO: return "teleinfo";
    case VTXIN_PARITY: return "parity";
    case VTXIN_UNKNOWN: {
        std::string s = "unknown";
        for (int i = 0; i < ev.raw_len; ++i) s.append(" ").append(hex(ev.raw[i]));
        return s;
    }
    // No expected reading has a bare "?" as an event, so a kind without its own word here makes
    // the comparison fail.
    default: return "?";
    }
}

// Every reading of `bytes`, joined by " | "; the line then stays quiet (a
// time-out) when `quiet` is set.
std::string read_all(const Bytes& bytes, bool quiet = true) {
    // Each call starts a fresh reader, so a sequence left pending by one case cannot leak into the
    // next.
    VtxInput in{};
    std::string out;
    VtxInEvent evs[VTXIN_MAX_EVENTS];
    // The array is reused by every call to the reader, so the words are taken from it at once. The
    // separator goes in only when something was read before.
    auto add = [&](int n) {
        for (int i = 0; i < n; ++i) out += (out.empty() ? "" : " | ") + word(evs[i]);
    };
    for (uint8_t b : bytes) add(vtx_input_byte(in, b, evs));
    // The time-out settles what is ambiguous without a next byte: a lone 0x1B becomes "esc", and
    // 0x19 0x43 becomes "g2 43" instead of an accent waiting for its letter.
    if (quiet) add(vtx_input_timeout(in, evs));
    return out;
}

// Shared by both tables. The expected reading is a C string, but it is compared by content because
// read_all returns a std::string.
struct Case {
    const char* what;
    Bytes bytes;
    const char* reading;
};

// The cases of the terminal's documentation, each as the reader takes it.
const Case kCases[] = {
    {"A, then acute + E (standard state, no TS)", {0x41, 0x19, 0x42, 0x45}, "key A | key E+42"},
    {"e acute", {0x19, 0x42, 0x65}, "key e+42"},
    {"accent key pressed twice: the later one applies, as on the screen", {0x19, 0x41, 0x19, 0x42, 0x65}, "key e+42"},
    {"accent dropped, Envoi", {0x19, 0x41, 0x13, 0x41}, "fn 41"},
    {"c cedilla in one press", {0x19, 0x4B, 0x63}, "key c+4B"},
    {"Connexion/Fin in local state: attempt, then failure", {0x13, 0x59, 0x13, 0x59}, "notice 59 | notice 59"},
    {"TS+Connexion/Fin", {0x13, 0x49}, "fn 49"},
    {"TS+right, first press", {0x1B, 0x5B, 0x34, 0x68}, "cursor 34 68"},
    {"Esc key", {0x1B}, "esc"},
    {"speed status: 4800", {0x1B, 0x3A, 0x75, 0x76}, "status 75 76"},
    {"ENQROM reply of a 1B", {0x01, 0x43, 0x75, 0x3C, 0x04}, "ident 43 75 3C"},
    {"cursor at row 5, column 25", {0x1F, 0x45, 0x59}, "pos 5 25"},
    {"routing ack: echo off", {0x1B, 0x3B, 0x63, 0x5A, 0x44}, "routing 5A 44"},
    {"reset done", {0x13, 0x5E}, "notice 5E"},
    {"switched on, PT inactive", {0x13, 0x59, 0x13, 0x53, 0x13, 0x54}, "notice 59 | notice 53 | notice 54"},
};

TEST(VtxInput, ReadsTheDocumentedCases) {
    // EXPECT rather than ASSERT lets the remaining cases run after a failure; the description
    // tells which one failed.
    for (const Case& c : kCases) EXPECT_EQ(read_all(c.bytes), c.reading) << c.what;
}

// Other keys and replies, and what breaks a sequence.
const Case kMore[] = {
    {"digits, space, punctuation", {0x31, 0x20, 0x3F}, "key 1 | key   | key ?"},
    {"parity bit set by an 8N1 line is dropped", {0xC1, 0x93, 0xC8}, "key A | fn 48"},
    {"NUL is ignored, even inside a sequence", {0x13, 0x00, 0x48}, "fn 48"},
    {"G2 symbol: pound", {0x19, 0x23}, "g2 23"},
    {"an accent that times out is the accent alone", {0x19, 0x43}, "g2 43"},
    {"an accent broken by CR is dropped, CR read", {0x19, 0x42, 0x0D}, "ctrl 0D"},
    {"cursor keys, CSI form", {0x1B, 0x5B, 0x41, 0x1B, 0x5B, 0x44}, "cursor 41 | cursor 44"},
    {"clear page (Ctrl+Enter)", {0x1B, 0x5B, 0x32, 0x4A}, "cursor 32 4A"},
    {"C0 cursor coding and DEL", {0x0B, 0x08, 0x7F}, "ctrl 0B | ctrl 08 | ctrl 7F"},
    {"Esc followed by a letter: Esc, then the letter", {0x1B, 0x41}, "esc | key A"},
    {"PAD-X3 Envoi and Annulation", {0x1B, 0x21, 0x34, 0x0D, 0x1B, 0x2F, 0x34, 0x0D}, "fn 41 | fn 45"},
    {"Teleinformatique Suite", {0x1B, 0x4F, 0x6E}, "fn 48"},
    {"Teleinformatique entered", {0x1B, 0x5B, 0x3F, 0x7A}, "teleinfo"},
    {"keyboard status: extended", {0x1B, 0x3B, 0x73, 0x59, 0x41}, "keyboard 41"},
    {"terminal and function statuses", {0x1B, 0x3A, 0x71, 0x50, 0x1B, 0x3A, 0x73, 0x40}, "status 71 50 | status 73 40"},
    {"parity error mark", {0x41, 0x1A, 0x42}, "key A | parity | key B"},
    {"a PRO1 command echoed back is unknown", {0x1B, 0x39, 0x7B}, "unknown 1B 39 7B"},
    {"ident broken by a key: unknown, then the key", {0x01, 0x43, 0x75, 0x41, 0x0D}, "unknown 01 43 75 41 | ctrl 0D"},
    {"Ctrl+A alone times out as Ctrl+A", {0x01}, "ctrl 01"},
    {"Ctrl+? then a key", {0x1F, 0x0D}, "ctrl 1F | ctrl 0D"},
    {"position broken by a function key", {0x1F, 0x45, 0x13, 0x41}, "unknown 1F 45 | fn 41"},
    {"a status reply broken by a new ESC", {0x1B, 0x3A, 0x75, 0x1B, 0x3A, 0x75, 0x64}, "unknown 1B 3A 75 | status 75 64"},
    {"a partial PRO3 that times out", {0x1B, 0x3B, 0x63}, "unknown 1B 3B 63"},
};

TEST(VtxInput, ReadsKeysRepliesAndBrokenSequences) {
    // For the parity case, clearing the top bit turns 0xC1 into 0x41, the letter A, and 0x93 0xC8
    // into 0x13 0x48, which reads as "fn 48".
    for (const Case& c : kMore) EXPECT_EQ(read_all(c.bytes), c.reading) << c.what;
}

TEST(VtxInput, APartialSequenceWaitsForItsNextByte) {
    VtxInput in{};
    VtxInEvent evs[VTXIN_MAX_EVENTS];
    // A return of 0 means that no event was completed; the byte is kept as part of a pending
    // sequence.
    EXPECT_EQ(vtx_input_byte(in, 0x1B, evs), 0);
    EXPECT_TRUE(vtx_input_pending(in));
    EXPECT_EQ(vtx_input_byte(in, 0x3A, evs), 0);
    EXPECT_EQ(vtx_input_byte(in, 0x75, evs), 0);
    // The fourth byte completes the status reply. ASSERT is needed because evs[0] is read next and
    // holds a result only when the count is at least 1.
    ASSERT_EQ(vtx_input_byte(in, 0x7F, evs), 1);
    EXPECT_EQ(word(evs[0]), "status 75 7F");
    EXPECT_FALSE(vtx_input_pending(in));
    // Once a sequence has been delivered, a time-out must not report it a second time.
    EXPECT_EQ(vtx_input_timeout(in, evs), 0);
}

// Any bytes at all: every byte ends in a reading or a pending sequence, never
// more readings than the room given, and nothing is left once timed out.
TEST(VtxInput, GarbageNeverOverrunsAndAlwaysSettles) {
    VtxInput in{};
    VtxInEvent evs[VTXIN_MAX_EVENTS];
    uint32_t x = 12345;
    int readings = 0;
    for (int i = 0; i < 200000; ++i) {
        // A linear congruential generator with a fixed seed, so a failing run can be repeated
        // exactly. The unsigned arithmetic wraps modulo 2^32, which is well defined.
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are used because the low bits of such a generator repeat after very short
        // periods.
        const int n = vtx_input_byte(in, static_cast<uint8_t>(x >> 16), evs);
        ASSERT_GE(n, 0);
        // Two is the most one byte may give: the reading of the sequence it breaks, then its own,
        // as when 0x41 after 0x1B gives "esc" and "key A".
        ASSERT_LE(n, 2);
        // The length held between bytes must stay strictly under the limit, whereas an event may
        // carry exactly VTXIN_RAW_MAX raw bytes.
        ASSERT_LT(in.len, VTXIN_RAW_MAX);
        for (int k = 0; k < n; ++k) ASSERT_LE(evs[k].raw_len, VTXIN_RAW_MAX);
        readings += n;
    }
    vtx_input_timeout(in, evs);
    EXPECT_FALSE(vtx_input_pending(in));
    // Guards against a reader that meets the limits above by swallowing its input: it must average
    // more than one reading for every two bytes.
    EXPECT_GT(readings, 100000);
}

TEST(VtxInput, NamesAndText) {
    VtxInput in{};
    VtxInEvent evs[VTXIN_MAX_EVENTS];
    // Returns the last event the bytes give. No time-out is applied and the reader is shared by
    // all calls, so each sequence passed in must be complete, or its rest would run into the next
    // one.
    auto one = [&](const Bytes& b) {
        VtxInEvent last{};
        for (uint8_t x : b)
            if (int n = vtx_input_byte(in, x, evs)) last = evs[n - 1];
        return last;
    };
    // Texts are UTF-8: U+00E9 is the two bytes C3 A9.
    EXPECT_EQ(vtx_input_text(one({0x19, 0x42, 0x65})), "\xC3\xA9");
    EXPECT_EQ(vtx_input_text(one({0x19, 0x4B, 0x63})), "\xC3\xA7");
    EXPECT_EQ(vtx_input_text(one({0x19, 0x23})), "\xC2\xA3");
    EXPECT_EQ(vtx_input_text(one({0x31})), "1");
    // A function key types nothing, so its text is empty; its label comes from vtx_input_key_name
    // instead.
    EXPECT_EQ(vtx_input_text(one({0x13, 0x48})), "");
    EXPECT_EQ(vtx_input_key_name(one({0x13, 0x48})), "Suite");
    EXPECT_EQ(vtx_input_key_name(one({0x13, 0x43})), "R\xC3\xA9p\xC3\xA9tition");
    EXPECT_EQ(vtx_input_key_name(one({0x1B, 0x5B, 0x41})), "Haut");
    EXPECT_EQ(vtx_input_key_name(one({0x05})), "Ctrl+E");
    EXPECT_EQ(vtx_input_notice_text(0x5E), "r\xC3\xA9initialis\xC3\xA9");
    // A notice code without a text of its own is shown as its two bytes in hexadecimal.
    EXPECT_EQ(vtx_input_notice_text(0x7E), "code 13 7E");
}

}  // namespace
