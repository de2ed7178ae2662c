#pragma once
// Find and go to line: prompts on the message row that move the cursor.
// Neither changes the document or sends anything.

// Ctrl-W (also Alt-F7): asks for a text, offering the last one, and goes to
// the next line holding it (positions 0..29, letters in either case), from
// the line after the cursor's to the document end, then from line 1 (a note
// says so on the message row). The cursor stands on the text found. A text
// found nowhere: one beep and a note, the cursor stays. Escape or an empty
// answer: nothing.
void find_text();
// Alt-W: the same search for the last text again, without the prompt (the
// prompt when nothing was searched yet).
void find_next();
// Ctrl-_ (also Alt-F8, Alt-G): asks for a line number and goes to the start of
// that line. A number outside 1..last_line (1 in a new document), or anything
// but digits: one beep, the cursor stays. Escape or an empty answer: nothing.
void go_to_line();

// Forgets the last text searched (a new session).
void reset_search();

// The line (1..last) and position holding `text` that the search from line
// `from` reaches first: lines from + 1 .. last, then 1 .. from. 0 when none.
struct FoundText {
    int line;
    int pos;
};
FoundText search_lines(const char* text, int from, int last);
