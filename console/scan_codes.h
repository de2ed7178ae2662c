#pragma once
// The PC's scan codes, as the BIOS reports the extended keys: the key decoder
// produces them, the key tables bind them. Written here once.
#include <cstdint>

// The extended keys a terminal can send, in the order of kScanCodes.
enum PcKey : uint8_t {
    K_F1, K_F2, K_F3, K_F4, K_F5, K_F6, K_F7, K_F8, K_F9, K_F10, K_F11, K_F12,
    K_HOME, K_UP, K_PGUP, K_LEFT, K_RIGHT, K_END, K_DOWN, K_PGDN, K_INS, K_DEL,
    K_BACKTAB, K_COUNT, K_NONE = 0xFF,
};

struct ScanCodes {
    uint8_t plain, shift, ctrl, alt;
};

// The scan code of each key with each modifier.
inline constexpr ScanCodes kScanCodes[K_COUNT] = {
    {59, 84, 94, 104},  {60, 85, 95, 105},  {61, 86, 96, 106},  {62, 87, 97, 107},
    {63, 88, 98, 108},  {64, 89, 99, 109},  {65, 90, 100, 110}, {66, 91, 101, 111},
    {67, 92, 102, 112}, {68, 93, 103, 113}, {133, 135, 137, 139}, {134, 136, 138, 140},
    {71, 71, 119, 151},  // Home
    {72, 72, 141, 152},  // Up
    {73, 73, 132, 153},  // PgUp
    {75, 75, 115, 155},  // Left
    {77, 77, 116, 157},  // Right
    {79, 79, 117, 159},  // End
    {80, 80, 145, 160},  // Down
    {81, 81, 118, 161},  // PgDn
    {82, 82, 146, 162},  // Insert
    {83, 83, 147, 163},  // Delete
    {15, 15, 15, 15},    // Shift-Tab
};

// Alt + a letter: the scan code of the letter's key, 'a' to 'z'.
inline constexpr uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

constexpr uint8_t alt_letter_scan(char c) { return kLetterScan[c - 'a']; }
// Alt + a digit of the top row: Alt-1 .. Alt-9, then Alt-0 (n = 0 .. 9 for 1 .. 9, 0).
constexpr uint8_t SCAN_ALT_1 = 120;
constexpr uint8_t alt_digit_scan(int digit) { return static_cast<uint8_t>(digit == 0 ? SCAN_ALT_1 + 9 : SCAN_ALT_1 + digit - 1); }
constexpr uint8_t SCAN_ALT_MINUS = 130, SCAN_ALT_EQUALS = 131;
constexpr uint8_t SCAN_ALT_BACKSPACE = 14, SCAN_ALT_ENTER = 28;
constexpr uint8_t SCAN_CTRL_AT = 3;  // Ctrl-@ (the byte 0)

// The names the key tables use.
constexpr uint8_t SCAN_F1 = kScanCodes[K_F1].plain, SCAN_F2 = kScanCodes[K_F2].plain,
                  SCAN_F3 = kScanCodes[K_F3].plain, SCAN_F4 = kScanCodes[K_F4].plain,
                  SCAN_F5 = kScanCodes[K_F5].plain, SCAN_F6 = kScanCodes[K_F6].plain,
                  SCAN_F7 = kScanCodes[K_F7].plain, SCAN_F8 = kScanCodes[K_F8].plain,
                  SCAN_F9 = kScanCodes[K_F9].plain, SCAN_F10 = kScanCodes[K_F10].plain;
constexpr uint8_t SCAN_HOME = kScanCodes[K_HOME].plain, SCAN_UP = kScanCodes[K_UP].plain,
                  SCAN_PGUP = kScanCodes[K_PGUP].plain, SCAN_LEFT = kScanCodes[K_LEFT].plain,
                  SCAN_RIGHT = kScanCodes[K_RIGHT].plain, SCAN_END = kScanCodes[K_END].plain,
                  SCAN_DOWN = kScanCodes[K_DOWN].plain, SCAN_PGDN = kScanCodes[K_PGDN].plain,
                  SCAN_INSERT = kScanCodes[K_INS].plain, SCAN_DELETE = kScanCodes[K_DEL].plain;
constexpr uint8_t SCAN_ALT_F1 = kScanCodes[K_F1].alt, SCAN_ALT_F2 = kScanCodes[K_F2].alt,
                  SCAN_ALT_F3 = kScanCodes[K_F3].alt, SCAN_ALT_F4 = kScanCodes[K_F4].alt,
                  SCAN_ALT_F5 = kScanCodes[K_F5].alt, SCAN_ALT_F6 = kScanCodes[K_F6].alt,
                  SCAN_ALT_F7 = kScanCodes[K_F7].alt, SCAN_ALT_F8 = kScanCodes[K_F8].alt,
                  SCAN_ALT_F9 = kScanCodes[K_F9].alt, SCAN_ALT_F10 = kScanCodes[K_F10].alt;
constexpr uint8_t SCAN_ALT_E = alt_letter_scan('e'), SCAN_ALT_G = alt_letter_scan('g'),
                  SCAN_ALT_U = alt_letter_scan('u'), SCAN_ALT_W = alt_letter_scan('w'),
                  SCAN_ALT_N = alt_letter_scan('n'),
                  SCAN_ALT_S = alt_letter_scan('s'),  // Alt-S, Alt-P, Alt-L in the editor: the open pages
                  SCAN_ALT_K = alt_letter_scan('k');  // the service's checks
// The painter's: line, rectangle, plain rectangle, fill, copy, cut, paste,
// eyedropper, the whole page, a picture, a picture dithered.
constexpr uint8_t SCAN_ALT_L = alt_letter_scan('l'), SCAN_ALT_R = alt_letter_scan('r'),
                  SCAN_ALT_P = alt_letter_scan('p'), SCAN_ALT_F = alt_letter_scan('f'),
                  SCAN_ALT_C = alt_letter_scan('c'), SCAN_ALT_X = alt_letter_scan('x'),
                  SCAN_ALT_V = alt_letter_scan('v'), SCAN_ALT_I = alt_letter_scan('i'),
                  SCAN_ALT_T = alt_letter_scan('t'), SCAN_ALT_M = alt_letter_scan('m'),
                  SCAN_ALT_D = alt_letter_scan('d');
