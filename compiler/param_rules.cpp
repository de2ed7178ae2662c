#include "compiler/rules.h"

// Parameterised rules: POS, REP, FIL, repeat markers, mosaics and text.
// Not built yet: no line matches them.

RepeatState g_repeat{};

void reset_repeat_state() { g_repeat = RepeatState{}; }

bool rule_pos(const unsigned char*) { return false; }
bool rule_repeat_start(const unsigned char*) { return false; }
bool rule_repeat_end(const unsigned char*) { return false; }
bool rule_fil(const unsigned char*) { return false; }
bool rule_rep(const unsigned char*) { return false; }
bool rule_mosaic(const unsigned char*) { return false; }
bool rule_text(const unsigned char*) { return false; }
