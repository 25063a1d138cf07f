// The 16 piece pictures and drawing, highlighting and igniting one block.
#pragma once

#include <cstdint>

#include "game/board.h"

extern uint8_t* map_tbl[16];              // map_size x map_size bytes per kind, top row first
extern const int16_t title_pattern[140];  // kinds of the 20 x 7 title board, row by row

// Draws every picture in the canvas block's square and copies it into map_tbl. Returns 1,
// or 0 after a failed allocation (graphics shut down, message printed, freeall done).
int16_t init_bitmaps(const BLOCK* canvas);
void draw_board(const GAMEBOARD* board);  // its box, then every block
void draw_block(const BLOCK* block);      // nothing for a kind outside 0-15
void rmw_block(const BLOCK* block, const uint8_t* table);
void ignite_block(BLOCK* block);  // centre pixel to 64, state burning
