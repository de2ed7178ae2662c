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
constexpr uint8_t MOUSE_LEFT = 0, MOUSE_MIDDLE = 1, MOUSE_RIGHT = 2, MOUSE_BUTTONS = 3;
constexpr uint8_t MOUSE_DRAG = 0x20;     // moved with the button held
constexpr uint8_t MOUSE_RELEASE = 0x80;  // the button let go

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
};

struct KeyOutput {
    std::string bytes;  // PC key bytes, in order
    int beeps = 0;      // characters the PC cannot type
};

void key_decoder_reset(KeyDecoder& d);
void key_decoder_feed(KeyDecoder& d, uint8_t byte, KeyOutput& out);
// Nothing more came: ends whatever is pending (a lone ESC is the Escape key;
// an unfinished sequence is dropped).
void key_decoder_timeout(KeyDecoder& d, KeyOutput& out);
// True while a sequence is unfinished (the caller should wait, then time out).
bool key_decoder_pending(const KeyDecoder& d);
