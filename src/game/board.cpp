/*
 * Cuts a box into a grid of square blocks for the fire and builder code to work on. init_board
 * derives rows and columns from map_size, allocates the blocks, then links them and sets their
 * screen squares, so the box and map_size must be final first. A failed allocation goes through
 * fail, whose 0 becomes init_board's result.
 */
#include "game/board.h"

#include "game/layout.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "pc/pc.h"

GAMEBOARD game_board;
GAMEBOARD title_board;

namespace {
const pc::FreshAtBoot fresh([] { pc::make_fresh(game_board, title_board); });
}  // namespace

namespace {

int16_t fail(const char* message) {
  gfx_shutdown();
  pc::dos_write(message);
  freeall();
  return 0;
}

}  // namespace

int16_t init_board(GAMEBOARD* board, BOX* box) {
  // Signed 16-bit, truncating.
  board->rows = static_cast<int16_t>((box->height - 4 * box->border) / map_size);
  board->cols = static_cast<int16_t>((box->width - 4 * box->border) / map_size);
  board->count = static_cast<int16_t>(board->rows * board->cols);
  const int16_t rows = board->rows, cols = board->cols;

  board->block_list = static_cast<BLOCK**>(pc::farcalloc(board->count, sizeof(BLOCK*)));
  if (!board->block_list) return fail("\nERROR: Insufficient RAM for gameboard data pointers\n\n");
  for (int16_t r = 0; r < rows; ++r) {
    // One allocation holds a whole row, so only block_list[r * cols] points to the start of one.
    BLOCK* row = static_cast<BLOCK*>(pc::farcalloc(cols, sizeof(BLOCK)));
    if (!row) return fail("\nERROR: Insufficient RAM for gameboard data\n\n");
    for (int16_t c = 0; c < cols; ++c) board->block_list[r * cols + c] = &row[c];
  }

  // Splits the leftover evenly: 300 wide with 20 columns of 14 leaves 20, so 10 each side.
  const int16_t x0 = static_cast<int16_t>(box->x + (box->width - cols * map_size) / 2);
  const int16_t y0 = static_cast<int16_t>(box->y + (box->height - rows * map_size) / 2);
  BLOCK** list = board->block_list;
  // Needs the complete list, because down and right point to blocks that come later.
  for (int16_t r = 0; r < rows; ++r) {
    for (int16_t c = 0; c < cols; ++c) {
      BLOCK* b = list[r * cols + c];
      b->up = r > 0 ? list[(r - 1) * cols + c] : nullptr;
      b->down = r < rows - 1 ? list[(r + 1) * cols + c] : nullptr;
      b->left = c > 0 ? list[r * cols + c - 1] : nullptr;
      b->right = c < cols - 1 ? list[r * cols + c + 1] : nullptr;
      b->state = block_idle;
      b->kind = -1;
      b->x1 = static_cast<int16_t>(x0 + c * map_size);
      b->x2 = static_cast<int16_t>(b->x1 + map_size - 1);
      b->y1 = static_cast<int16_t>(y0 + r * map_size);
      b->y2 = static_cast<int16_t>(b->y1 + map_size - 1);
    }
  }
  board->box = box;
  board->burning = 0;
  return 1;
}
