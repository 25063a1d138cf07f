// Game settings chosen on the menu, the running totals, and the release of game memory.
#pragma once

#include <cstdint>

extern int16_t board;         // board number 0-9999
extern int16_t random_board;  // 1: a new random number before every game
extern int16_t level;         // 0 BEGINNER, 1 NORMAL, 2 EXPERT
extern int16_t speed;         // 0 SLOW, 1 MEDIUM, 2 FAST
extern int32_t score;
extern int16_t blocks;       // blocks not yet burnt out
extern int16_t mouse_speed;  // pointer movement per selection step

// Releases the piece pictures and the blocks and tables of game_board and title_board, and
// clears their pointers: a second call releases nothing.
void freeall();
