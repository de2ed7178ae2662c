#pragma once
// Up to ten full-screen images held in memory under their file names.

int load_screen(const char* name);
int show_screen(const char* name);
