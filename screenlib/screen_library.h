#pragma once
// The screen library as a whole: the image cache and the window stack.

// Drops every held image and every open window's background, without drawing
// anything: both tables are empty again, as at program start.
void reset_screen_library();
