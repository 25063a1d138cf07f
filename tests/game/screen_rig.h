// A fresh machine with the game's screen globals forgotten, and screen read-back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/board.h"
#include "game/layout.h"
#include "game/pieces.h"
#include "gfx/gfx.h"
#include "pc/pc.h"
#include "support/machine.h"

namespace rig {

inline uint8_t pixel(int x, int y) {
  const pc::Screen s = pc::screen();
  return s.pixels[static_cast<size_t>(y) * s.pitch + x];
}

// The s x s square at (x, y) as the screen shows it, row by row.
inline std::vector<uint8_t> square(int x, int y, int s) {
  std::vector<uint8_t> out;
  for (int r = 0; r < s; ++r)
    for (int c = 0; c < s; ++c) out.push_back(pixel(x + c, y + r));
  return out;
}

// Pointers to game memory outlive a machine's heap; each test starts from none.
inline void forget_game_memory() {
  std::memset(map_tbl, 0, sizeof map_tbl);
  game_board = {};
  title_board = {};
}

class Screen : public ::testing::Test {
 protected:
  explicit Screen(pc::Config config = {}) : machine_(config) { forget_game_memory(); }
  ~Screen() override {
    gfx_shutdown();
    forget_game_memory();
  }

  // init_graphics, then both boards, then the pictures, as the start-up does.
  void bring_up(int16_t mode) {
    ASSERT_EQ(init_graphics(mode), 1) << machine_.stdout_text();
    ASSERT_EQ(init_board(&title_board, &title_box), 1);
    ASSERT_EQ(init_board(&game_board, &game_box), 1);
    draw_box(&title_box);
    ASSERT_EQ(init_bitmaps(title_board.block_list[0]), 1);
  }

  test::Machine machine_;
};

}  // namespace rig
