#pragma once
// The help pager, bound to Alt-F1.

// Pages through help1.scr .. help10.scr, one window at a time, and gives the
// screen beneath back as it was. While a page is open the editor's frames
// leave it standing; the next frame after it draws the editor's screen again.
void help_pager();
