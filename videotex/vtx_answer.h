#pragma once
// The built-in terminal's side of the dialogue: what it answers to the
// protocol requests of the host (identification, statuses, the speed change,
// the routings, the keyboard and function modes, the cursor position, the
// reset) and what its keyboard sends and echoes. Pure: the host's bytes in,
// the reply bytes out; it keeps its own screen model for the cursor position.
//
// Models: a Minitel 1, which answers nothing of the protocol (whether a
// Minitel 1 answers at all is not settled; silence is what a host must
// handle anyway), a Minitel 1B (300 to 4800 baud, 80 columns) and a
// Minitel 2 (also 9600 baud).
#include <cstdint>
#include <string>

#include "videotex/vtx_model.h"

enum VtxModelId : uint8_t { VTX_MINITEL_1, VTX_MINITEL_1B, VTX_MINITEL_2 };

// Receivers of the routing commands, by receiver code less 0x58.
enum VtxModule : uint8_t { VTX_SCREEN, VTX_KEYBOARD, VTX_MODEM, VTX_SOCKET };

struct VtxAnswer {
    uint8_t model;           // VtxModelId
    uint8_t speed;           // speed byte of the socket (0x64: 1200 baud)
    uint8_t function_mode;   // 1B 3A 73 byte: F 80 columns, RL roll, PC, ME lower case
    uint8_t keyboard;        // 1B 3B 73 59 byte: Eten extended, C0 cursor coding
    uint8_t protocol;        // 1B 3A 77 byte
    uint8_t routing[4];      // 1B 3B 63 byte of each receiver (VtxModule)
    bool insert_pressed;     // TS+right pressed once: the next press ends insertion
    uint8_t seq[6];          // the host's unfinished command
    uint8_t len;
    VtxDecoder screen;       // what the host's codes drew: the cursor it reports
};

// Power-on: 1200 baud, standard routings (local echo on), standard keyboard.
void vtx_answer_reset(VtxAnswer& t, VtxModelId model);
// One byte from the host; the answer it completes is appended to `reply`.
// A reply is sent at t.speed as it stands after the call: a speed the
// terminal takes is answered at the new speed, one it lacks at the old.
void vtx_answer_byte(VtxAnswer& t, uint8_t byte, std::string& reply);
// The rate of the socket now.
int vtx_answer_baud(const VtxAnswer& t);
// The three bytes of ENQROM for the model (maker, model, version).
void vtx_answer_ident(VtxModelId model, uint8_t out[3]);

// A key of the terminal's keyboard: the bytes it sends (`key`, as the
// keyboard table gives them: 13 41 for Envoi, 19 42 65 for é). Those that go
// to the host (keyboard to socket on) are appended to `to_host`; with the
// local echo on (keyboard to modem to screen) they also reach the terminal's
// own screen, appended to `echo` for the caller to show. Cursor keys and
// Ctrl codes exist only on the extended keyboard of the 1B and 2: elsewhere
// they send nothing.
void vtx_answer_key(VtxAnswer& t, const std::string& key, std::string& to_host, std::string& echo);

// The model named by a setting: "1", "1B" or "2" (either case); false for
// anything else.
bool vtx_model_from_name(const char* name, VtxModelId& model);
