#include "game/settings.h"

#include "game/board.h"
#include "game/pieces.h"
#include "pc/pc.h"

int16_t board;
int16_t random_board;
int16_t level;
int16_t speed;
int32_t score;
int16_t blocks;
int16_t mouse_speed;

namespace {
const pc::FreshAtBoot fresh([] {
  pc::make_fresh(board, random_board, level, speed, score, blocks, mouse_speed);
});
}  // namespace

namespace {

// Each row of records is one allocation, found through its first table entry.
void free_board(GAMEBOARD* gb) {
  if (!gb->block_list) return;
  for (int16_t r = 0; r < gb->rows; ++r) {
    BLOCK* row = gb->block_list[r * gb->cols];
    if (row) pc::farfree(row);
  }
  pc::farfree(gb->block_list);
  gb->block_list = nullptr;
}

}  // namespace

// Released pointers are cleared, so that a second call (a critical error on the way out)
// frees nothing twice.
void freeall() {
  for (uint8_t*& picture : map_tbl) {
    if (picture) pc::farfree(picture);
    picture = nullptr;
  }
  free_board(&game_board);
  free_board(&title_board);
}
