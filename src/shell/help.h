// The two help pages shown from the main menu.
#pragma once

constexpr int help_lines = 17;
constexpr int help_width = 27;  // every line has exactly this many characters

extern const char* const help_pages[2][help_lines];

void display_help();
