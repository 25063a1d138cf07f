// A booted machine with the graphics up and game_board laid out on a box of its own, the
// piece pictures built, ready to draw, build and burn boards. Leaves nothing behind.
#pragma once

#include <cstdint>
#include <vector>

#include "game/board.h"
#include "gui/gui.h"
#include "support/machine.h"

namespace rig {

class Session {
 public:
  // Graphics in gfx mode `mode`, then `map` (0: keep the layout's) as the block size.
  explicit Session(int16_t mode = 0, int16_t map = 0, pc::Config config = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // game_board on a box of cols x rows blocks at (x, y), frame width 2; the pictures are
  // drawn on its block 0 and then the whole box is drawn afresh.
  void board_on_box(int16_t x, int16_t y, int16_t cols, int16_t rows);
  // game_board on the layout's game_box, as the game has it.
  void game_board_on_game_box();

  test::Machine& machine() { return machine_; }

 private:
  test::Machine machine_;
  BOX box_{};
};

uint8_t pixel(int x, int y);
// The square of a block, row by row.
std::vector<uint8_t> square(const BLOCK* b);
// All of video memory of the current mode.
std::vector<uint8_t> screen_bytes();
BLOCK* block_at(int16_t row, int16_t col);  // of game_board
// Sets a block's kind and state and draws it.
void place(int16_t row, int16_t col, int16_t kind, int16_t state = 0);
// The gfx number of a mode with this size, or -1.
int16_t find_mode(uint16_t width, uint16_t height);

}  // namespace rig
