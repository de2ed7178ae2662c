#pragma once
#include "editor/service/service_model.h"
#include "videotex/vtx_input.h"

// Alt-F3: the service of the current page's folder played from that page, as
// a reader would go through it on the terminal (editor/service/service_play
// holds the rule). Each page goes down COM1 at the line's pace, so the
// built-in terminal (and a terminal on COM1) builds it up; typed characters
// fill the input zone; F1-F9 are the terminal's keys Envoi, Retour,
// Repetition, Guide, Annulation, Sommaire, Correction, Suite, Connexion/Fin,
// named on a panel over the edit window; the status row says the page, the
// key and the seconds the step took. A terminal on COM1 plays with its own
// keys too; its local echo is off meanwhile, since play writes the zone.
// Escape (also during a send) leaves play back at the page being edited,
// which nothing of this changes.
void play_service();
// The panel over the edit window while the service plays (draw_screen calls it).
void draw_play_panel();

// What a key, of the PC or of the terminal on COM1, does in the play.
enum class PlayInputKind : uint8_t {
    none,       // nothing: a notice or a reply of the terminal
    refuse,     // a key the play does not take (a beep)
    character,  // `c` typed into the zone
    key,        // the terminal key `key`
    leave,      // Escape on the PC: back to the editor
};
struct PlayInput {
    PlayInputKind kind;
    char c;
    ServiceKey key;
};
// A PC key (read_whole_key's value): F1-F9 the terminal's keys, a printable
// character as a capital (the terminal's keyboard in its standard state).
PlayInput play_input_of_key(int k);
// A reading of the terminal's line: a function key (13 41..49, or its other
// forms) is that key; a printable character is itself, as the terminal sent
// it; other keys (accented letters, G2 symbols, cursor and control keys, Esc)
// are refused; notices and replies do nothing.
PlayInput play_input_of_reading(const VtxInEvent& ev);
