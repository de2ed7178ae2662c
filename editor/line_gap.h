#pragma once
// The two primitives behind every insertion and removal of lines, and the
// bounds tests that the commands run before using them.

// Opens a free slot at line p: `last_line` grows by one and slots
// p..last_line-1 move down one slot. Returns the gap slot, the smaller of p
// and the new `last_line`; it still holds its former text (when it is p, that
// text has also been copied into slot p + 1), so the caller overwrites it.
int open_line_gap(int p);

// Removes slot q: when q lies in the document (q <= last_line), `last_line`
// falls by one, slots q+1..old last_line move up one slot and the slot the
// last line left is blanked. A slot past the document end is only blanked:
// `last_line` falls only for a document line actually removed, so it never
// drops below a line that still holds text, nor below 0.
void close_line_gap(int q);

// True when `count` successive open_line_gap(p) stay inside slots 0..999:
// `last_line` ends at 999 or below and the first (lowest) gap slot,
// min(p, last_line + 1), is not below 0.
bool line_gaps_fit(int p, int count);

// True when `count` successive close_line_gap(q) stay inside slots 0..999:
// q lies in 0..999 and `last_line` is 999 or below.
bool line_closes_fit(int q, int count);
