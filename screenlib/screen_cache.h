#pragma once
// Up to ten full-screen images held in memory under their file names.
//
// A screen image file is the 80x25 text screen as it lies in display memory:
// 4000 bytes, character then attribute for each cell, row by row, no header.
// A shorter file leaves the rest of the image zero; bytes after the first
// 4000 are ignored.
#include <cstdint>
#include <initializer_list>

#include "console/text_console.h"
#include "screenlib/screen_memory.h"

constexpr int MAX_SCREENS     = 10;
constexpr int SCREEN_NAME_MAX = 29;  // characters, without the terminator

// Operation codes of screen_cache.
constexpr int16_t CACHE_LOAD      = 0;  // read the file into the lowest free slot: 1 loaded, 0 not
constexpr int16_t CACHE_SHOW      = 1;  // put the held image on the screen: 1 shown, 0 not held
constexpr int16_t CACHE_FREE      = 2;  // drop the held image: 1 dropped, 0 not held
constexpr int16_t CACHE_FREE_ALL  = 3;  // drop every image: 1
constexpr int16_t CACHE_LOAD_SHOW = 4;  // load, then show: 1 loaded and shown, 0 not loaded
constexpr int16_t CACHE_COUNT     = 5;  // the number of held images

struct ScreenSlot {
    ScreenBuffer image;                // SCREEN_BYTES bytes while used
    char name[SCREEN_NAME_MAX + 1];    // the name it was loaded under, terminated
    uint8_t used;                      // 1 while the slot holds an image
};

struct ScreenCache {
    int16_t count;  // number of used slots
    ScreenSlot slots[MAX_SCREENS];
};

extern ScreenCache g_screen_cache;

// The dispatcher. Names are compared byte for byte, case-sensitively; a
// lookup takes the lowest-numbered used slot of that name. CACHE_FREE_ALL and
// CACHE_COUNT ignore `name` (it may be null). A name that is null or longer
// than SCREEN_NAME_MAX characters is refused with 0 before anything is
// touched, as is an unknown operation code.
int16_t screen_cache(const char* name, int16_t operation);

int16_t load_screen(const char* name);
int16_t show_screen(const char* name);
int16_t load_show_screen(const char* name);
int16_t free_screen(const char* name);
int16_t free_all_screens();
int16_t count_screens();

// Most names a list may hold: the positions are counted in a signed 8-bit counter.
constexpr int SCREEN_LIST_MAX = 127;
// CACHE_LOAD for names[0..n-1] in order. Returns the position (1..n) of the
// last name whose load returned 0, or 0 when every load returned 1 (also for
// n = 0). A count outside 0..127 is refused as a whole: nothing is loaded and
// the result is -1, so a refused list is never taken for a loaded one.
int16_t load_screen_list(int n, const char* const* names);
// The same over a braced list: load_screen_list({"a", "b", "c"}).
int16_t load_screen_list(std::initializer_list<const char*> names);

// Load, show and drop again: 1 when the load succeeded (whatever the show and
// the drop gave), else 0 with nothing more done. The count is unchanged.
int16_t flash_screen(const char* name);

// Drops every held image without touching the screen (state reset for tests).
void reset_screen_cache();
