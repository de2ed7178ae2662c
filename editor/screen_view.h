#pragma once
// What the editor's screen shows besides the document, as state: the mode,
// the message row and its lifetime, a send in progress. Commands change it
// (and the document, the edit state, the marks); draw_screen alone turns it
// into cells, before each key is read and during sends.
#include <cstdint>

#include <string>

#include "console/text_console.h"
#include "editor/line_store.h"

// While windows of the window stack are open (the help pages) they are drawn
// over the screen of the mode, and the cursor stays where the pager put it.
enum class ScreenMode : uint8_t {
    EDITING,  // the edit window, the message row, the status row
    PAINTER,    // F8: the painter draws the whole screen
    PLAY,       // Alt-F3: the service plays, its panel over the edit window
};

// Row 23. Until something is written there it shows the screen image's own
// row; once written it shows its cells.
struct MessageRow {
    bool written;
    bool until_next_key;  // a failure message: the next key blanks the row
    int16_t cursor_col;   // a question waits with the cursor after its text; -1 none
    uint8_t cells[SCREEN_COLS * 2];
};

// A note of the status row: its text in PC bytes and its attribute.
struct StatusNote {
    std::string pc;
    uint8_t attr;
};

// What the status row says besides the line and the file.
struct StatusNotes {
    StatusNote key_note;  // until the next key
    // After a whole-page pass, until the document changes: the lines it found
    // not understood and suspect; `pass_doc` is the document as it left it.
    bool pass_noted;
    int pass_unmatched, pass_suspect;
    LineStore pass_doc;
    int16_t pass_last_line;
};

struct ScreenView {
    ScreenMode mode;
    bool window_drawn;  // false: the start-up image still shows where the edit window goes
                        // (from the start until the state first differs from it)
    MessageRow message;
    bool sending;                    // a long send runs: the status row says Escape stops it
    int16_t list_picked;             // the page the open pages' list stands on
    StatusNotes status;
    char find_text[LINE_WIDTH + 1];  // the text the find prompt last took ("" none)
    int16_t problem_line;            // the line Alt-N last went to; 0 none
    std::string play_text;           // UTF-8: the status row while the service plays ("" none)
    void (*over_editing)();          // a box drawn over the editing screen (a list open), or nullptr
};

extern ScreenView g_view;

void reset_screen_view();

// Computes the frame from the state: the edit window (redraw_window), the
// message row, End's seconds field and timing indicator, the status row and
// the cursor, or the painter's screen, or the open pages' list; then the
// open windows (the help pages) as the window stack holds them. Installed as
// the console's frame drawer.
void draw_screen();

// After every command of both dispatches: what a whole-page command left for
// the screen is taken over (its failures, its pass's lines on the status
// row), the note of a send that runs goes, a stopped send is noted.
void end_of_command();
// Takes over what the page commands left in g_page_view, in its order: a
// failure goes to the message row, a pass that ended to the status row
// (which, in a window without it, says it on the message row). Called where
// the editor's code has called into them (compile_line, the end of each
// command) and by draw_screen.
void take_page_events();
