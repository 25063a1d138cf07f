// The board builder: a board's kinds from its number, level and size, drawn.
#pragma once

#include <cstdint>

struct BLOCK;
struct GAMEBOARD;

// The board's own linear congruential generator (not the C library's).
namespace board_rng {
void srand(uint16_t seed);
int16_t rand();  // 0 to 32767
}  // namespace board_rng

// Rebuilds and draws every block of gb from `board` and `level`; returns block 0.
// Ends the program (exit code 2) when the builder stack cannot be allocated.
BLOCK* make_new_board(GAMEBOARD* gb);

// Called before that end, to put the screen, input and vectors back before the message;
// the shell's start-up sets it to its shutdown. Null: nothing is called.
extern void (*builder_shutdown)();
