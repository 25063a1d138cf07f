// The board model: blocks on a gap-free grid inside a box, linked to their neighbours.
#pragma once

#include <cstdint>

#include "gui/gui.h"

// Arm bits of BLOCK::kind.
constexpr int16_t arm_right = 1, arm_up = 2, arm_left = 4, arm_down = 8;
// Values of BLOCK::state.
constexpr int16_t block_idle = 0, block_touched = 1, block_burning = 2, block_burnt = 3;

struct BLOCK {
  int16_t x1;  // square on the screen, inclusive
  int16_t x2;  // x1 + map_size - 1
  int16_t y1;
  int16_t y2;    // y1 + map_size - 1
  int16_t kind;  // arm bits 0-15; -1: no piece
  int16_t state;
  BLOCK* up;  // neighbours; null at the edges
  BLOCK* down;
  BLOCK* left;
  BLOCK* right;
};

struct GAMEBOARD {
  BLOCK** block_list;  // count entries, row by row from the top left
  BOX* box;            // not owned
  int16_t rows;
  int16_t cols;
  int16_t count;    // rows x cols
  int16_t burning;  // blocks the last fire step found burning
};

extern GAMEBOARD game_board;
extern GAMEBOARD title_board;

// Fills the box with as many map_size squares as fit inside its frame, centred. Returns 1,
// or 0 after a failed allocation (graphics shut down, message printed, freeall done).
int16_t init_board(GAMEBOARD* board, BOX* box);
