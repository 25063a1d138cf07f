// The fire step over a board's pixels, and the scoring of a burnt-out block.
#pragma once

struct GAMEBOARD;

// One fire step; sets board->burning to the number of blocks still burning.
void update_board(GAMEBOARD* board);
// Scores one burnt-out block and counts it off `blocks`.
void block_done();
