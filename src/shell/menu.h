// The main menu between games and the entry of a board number.
#pragma once

#include <cstdint>

// 1 for PLAY, 0 for QUIT; the game area is cleared on return.
int16_t main_menu();
// Erases the game area and draws the seven menu buttons, none highlighted.
void draw_menu();
// Edits the board number in line 2 of the setup box and stores it in `board`.
void get_board();

// Told when the menu waits for its next key (true) and when one came (false); set by the
// app for a host that acts at the menu. The menu is the same either way.
extern void (*menu_wait_hook)(bool waiting);
