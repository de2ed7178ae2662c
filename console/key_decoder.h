#pragma once
// Turns the bytes a terminal sends for the keyboard into the PC's key bytes:
// a plain key is its byte, an extended key is 0 followed by its scan code.
// Pure: no I/O and no clock. The caller feeds the bytes of each read and, when
// a read leaves a sequence unfinished and nothing more arrives within
// KEY_ESCAPE_WAIT_MS, calls key_decoder_timeout (a lone Escape is told from the
// start of a sequence only by that pause).
#include <cstdint>
#include <string>

constexpr int KEY_ESCAPE_WAIT_MS = 50;

// A mouse report (ESC [ < b ; x ; y M or m, while `mouse` is set) comes out
// as five key bytes: 0, SCAN_MOUSE, the button byte, the column and the row
// of the terminal cell (1-based, at most 255). No PC key has this scan code.
constexpr uint8_t SCAN_MOUSE = 0xF0;
// While `mouse_pixels` is set (the terminal answered that mode 1016 is on),
// a report comes as seven: 0, SCAN_MOUSE_PIXELS, the button byte, then the
// pixel's column and row (1-based), each as two bytes, high first.
constexpr uint8_t SCAN_MOUSE_PIXELS = 0xF1;
constexpr uint8_t MOUSE_LEFT = 0, MOUSE_MIDDLE = 1, MOUSE_RIGHT = 2, MOUSE_BUTTONS = 3;
constexpr uint8_t MOUSE_DRAG = 0x20;     // moved with the button held
constexpr uint8_t MOUSE_RELEASE = 0x80;  // the button let go

// What the terminal answered to the queries of its graphics (terminal_console asks at start):
// they come on the same input as the keys, are never typed, and are reported here instead.
constexpr int KEY_APC_KEEP = 24;  // the start of an APC string kept to tell the kitty answer

struct KeyDecoder {
    uint8_t state;       // DecoderState in key_decoder.cpp
    bool meta;           // an ESC before the sequence: Alt is held
    bool bad;            // sequence malformed: swallow it up to its end
    int8_t nparams;
    int16_t params[4];
    uint8_t utf8_left;   // continuation bytes still expected
    uint8_t utf8_len;    // length of the UTF-8 sequence being read
    char32_t utf8_cp;
    bool mouse;         // mouse reports are taken (else dropped)
    bool mouse_report;  // the CSI sequence began with '<': a mouse report
    bool query_reply;   // the CSI sequence began with '?': an answer (device attributes)
    bool attr_sixel;    // an answer's parameter so far was 4 (sixel graphics)
    int16_t reply_first;  // an answer's first parameter (the mode a DECRQM answer names)
    bool reply_dollar;    // the answer holds '$': a mode's state (CSI ? mode ; state $ y)
    bool mouse_pixels;    // mouse reports count pixels (mode 1016 answered as set)
    uint8_t apc_len;    // bytes kept of the APC string being read
    char apc[KEY_APC_KEEP];
};

struct TermReplies {
    bool attributes = false;  // the primary device attributes came (CSI ? ... c)
    bool sixel = false;       // and they name sixel graphics (attribute 4)
    bool kitty = false;       // the kitty graphics query was answered OK (ESC _ G i=31;OK ESC \)
    int cell_width = 0;       // the cell's size in pixels (CSI 6 ; height ; width t), 0 unknown
    int cell_height = 0;
    bool mouse_pixels = false;  // mode 1016 is set: mouse reports count pixels (CSI ? 1016 ; 1 $ y)
};

struct KeyOutput {
    std::string bytes;  // PC key bytes, in order
    int beeps = 0;      // characters the PC cannot type
    TermReplies replies;
};

// The image number of the kitty graphics query; its answer names it.
constexpr int KEY_KITTY_QUERY_ID = 31;

void key_decoder_reset(KeyDecoder& d);
void key_decoder_feed(KeyDecoder& d, uint8_t byte, KeyOutput& out);
// Nothing more came: ends whatever is pending (a lone ESC is the Escape key;
// an unfinished sequence is dropped).
void key_decoder_timeout(KeyDecoder& d, KeyOutput& out);
// True while a sequence is unfinished (the caller should wait, then time out).
bool key_decoder_pending(const KeyDecoder& d);
