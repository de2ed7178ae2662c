#pragma once
// The help pager, bound to Alt-F1.

// Pages through help1.scr .. help10.scr, one window at a time, and gives the
// screen beneath back as it was. The edit window is the editor's: the Alt-F1
// binding redraws it after the pager, as F9's binding does after a load.
void help_pager();
