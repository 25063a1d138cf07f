#include "game/fire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "game/builder.h"
#include "game/clock.h"
#include "game/colors.h"
#include "game/layout.h"
#include "game/pieces.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "rig.h"

namespace {

bool fuel(uint8_t v) {
  return v >= 48 && v <= 50;
}

// A 3 x 3 board of empty squares in the 320 x 200 mode (block size 14, ramp 64..70).
class Fire : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.board_on_box(40, 30, 3, 3);
    clear();
  }
  static void clear() {
    for (int16_t r = 0; r < 3; r++)
      for (int16_t c = 0; c < 3; c++) rig::place(r, c, 0);
    game_board.burning = 0;
    blocks = 0;
    score = 0;
  }
  static BLOCK* at(int16_t r, int16_t c) { return rig::block_at(r, c); }
  static void light(BLOCK* b) {
    ignite_block(b);
    game_board.burning = 1;
  }
  // Steps until pixel (x, y) holds v; false if it never does.
  static bool step_until(int x, int y, uint8_t v) {
    for (int i = 0; i < 40; i++) {
      if (rig::pixel(x, y) == v) return true;
      update_board(&game_board);
    }
    return false;
  }
  rig::Session session_;
};

TEST_F(Fire, LitBlockShowsItsFrontAfterOneStepAndSpreadsFromTheSecond) {
  BLOCK* b = at(1, 1);
  rig::place(1, 1, 5);
  light(b);
  const int cx = (b->x1 + b->x2) / 2, cy = (b->y1 + b->y2) / 2;
  const std::vector<uint8_t> lit = rig::square(b);

  update_board(&game_board);
  EXPECT_EQ(b->state, 2);
  EXPECT_EQ(game_board.burning, 1);
  std::vector<uint8_t> expected = lit;
  expected[(cy - b->y1) * map_size + (cx - b->x1)] = 65;
  EXPECT_EQ(rig::square(b), expected);

  update_board(&game_board);
  for (int y = b->y1; y <= b->y2; y++) {
    for (int x = b->x1; x <= b->x2; x++) {
      const uint8_t before = lit[(y - b->y1) * map_size + (x - b->x1)];
      const bool next_to_centre = std::abs(x - cx) <= 1 && std::abs(y - cy) <= 1;
      uint8_t want = before;
      if (x == cx && y == cy)
        want = 66;
      else if (next_to_centre && fuel(before))
        want = 65;
      ASSERT_EQ(rig::pixel(x, y), want) << "pixel " << x << "," << y;
    }
  }
}

// Fire travels one pixel per step to all eight neighbours: a fuel pixel d steps (in the
// larger of the two axis distances) from the lit centre catches fire in step d and then
// runs 65, 66, ... 70 and ends as ash. The straight path is convex, so no pixel is reached
// sooner by a detour.
TEST_F(Fire, TravelsOnePixelPerStepBothWaysAlongAPath) {
  BLOCK* b = at(1, 1);
  rig::place(1, 1, 5);
  const std::vector<uint8_t> drawn = rig::square(b);
  light(b);
  const int cx = (b->x1 + b->x2) / 2, cy = (b->y1 + b->y2) / 2;
  for (int k = 0; k <= 16; k++) {
    SCOPED_TRACE("after step " + std::to_string(k));
    for (int y = b->y1; y <= b->y2; y++) {
      for (int x = b->x1; x <= b->x2; x++) {
        const uint8_t before = drawn[(y - b->y1) * map_size + (x - b->x1)];
        const int d = std::max(std::abs(x - cx), std::abs(y - cy));
        const int a = k - d;
        uint8_t want = before;
        if (fuel(before)) {
          if (d == 0 && k == 0)
            want = 64;
          else if (a >= 7)
            want = 63;
          else if (a >= 1)
            want = static_cast<uint8_t>(64 + a);
        }
        ASSERT_EQ(rig::pixel(x, y), want) << "pixel " << x << "," << y;
      }
    }
    const int16_t burning = k == 0 ? 1 : (k <= 14 ? 1 : 0);
    EXPECT_EQ(game_board.burning, burning);
    EXPECT_EQ(b->state, k <= 14 ? 2 : 3);
    // Its side neighbours hold no path: touched and let go in the same step.
    EXPECT_EQ(at(1, 0)->state, 0);
    EXPECT_EQ(at(1, 2)->state, 0);
    update_board(&game_board);
  }
}

// A front on the right edge of a burning block reaches the neighbour on its right.
TEST_F(Fire, CrossesIntoANeighbourOnlyWhereItsArmMeets) {
  struct Case {
    const char* name;
    int16_t kind, state;
    bool burnt_pixels;
    int16_t state_after;
    bool crosses;
  } cases[] = {
      {"arm meets", 4, 0, false, 2, true},
      {"arm points up", 2, 0, false, 0, false},
      {"empty square", 0, 0, false, 0, false},
      {"already burnt out", 4, 3, true, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    BLOCK* a = at(1, 0);
    BLOCK* b = at(1, 1);
    rig::place(1, 0, 1);
    rig::place(1, 1, c.kind, c.state);
    if (c.burnt_pixels) {
      RMW_TABLE to_ash;
      for (int v = 0; v < 256; v++) to_ash[v] = fuel(static_cast<uint8_t>(v)) ? 63 : v;
      gfx_rmw_block(b->x1, b->x2, b->y1, b->y2, to_ash);
    }
    const std::vector<uint8_t> untouched = rig::square(b);
    light(a);
    const int cy = (a->y1 + a->y2) / 2;
    ASSERT_TRUE(step_until(a->x2, cy, 65));
    EXPECT_EQ(b->state, c.state);
    EXPECT_EQ(rig::square(b), untouched);

    update_board(&game_board);  // the front on the edge spreads
    EXPECT_EQ(b->state, c.state_after);
    EXPECT_EQ(game_board.burning, c.crosses ? 2 : 1);
    if (!c.crosses) {
      EXPECT_EQ(rig::square(b), untouched);
      continue;
    }
    for (int y = b->y1; y <= b->y2; y++) {
      const uint8_t before = untouched[(y - b->y1) * map_size];
      EXPECT_EQ(rig::pixel(b->x1, y), fuel(before) ? 65 : before) << "row " << y;
      EXPECT_EQ(rig::pixel(b->x1 + 1, y), untouched[(y - b->y1) * map_size + 1]) << "row " << y;
    }
  }
}

TEST_F(Fire, NothingOutsideTheBoardChangesAndEveryBlockBurnsOut) {
  for (int16_t r = 0; r < 3; r++)
    for (int16_t c = 0; c < 3; c++) rig::place(r, c, 15);
  light(at(0, 0));
  const std::vector<uint8_t> before = rig::screen_bytes();
  const pc::Screen s = pc::screen();
  int steps = 0;
  while (game_board.burning > 0 && steps < 200) {
    update_board(&game_board);
    steps++;
  }
  ASSERT_EQ(game_board.burning, 0);
  const std::vector<uint8_t> after = rig::screen_bytes();
  const BLOCK* first = at(0, 0);
  const BLOCK* last = at(2, 2);
  for (int y = 0; y < s.height; y++) {
    for (int x = 0; x < s.width; x++) {
      const size_t i = static_cast<size_t>(y) * s.pitch + x;
      const bool inside = x >= first->x1 && x <= last->x2 && y >= first->y1 && y <= last->y2;
      if (!inside) {
        ASSERT_EQ(after[i], before[i]) << "pixel " << x << "," << y;
      } else {
        ASSERT_FALSE(fuel(after[i]) || after[i] > 63) << "pixel " << x << "," << y;
      }
    }
  }
  for (int16_t n = 0; n < game_board.count; n++) EXPECT_EQ(game_board.block_list[n]->state, 3);
}

TEST_F(Fire, LastBlockBurningOutStopsTheBoardAndScoresOnce) {
  rig::place(1, 1, 5);
  light(at(1, 1));
  blocks = 5;
  game_seconds = 10;
  int steps = 0;
  while (game_board.burning > 0 && steps < 100) {
    ASSERT_EQ(blocks, 5) << "scored while still burning, step " << steps;
    update_board(&game_board);
    steps++;
  }
  EXPECT_EQ(steps, 15);
  EXPECT_EQ(blocks, 4);
  EXPECT_EQ(score, 100000 / 5 + 10 * (25000 / 9));
  EXPECT_EQ(at(1, 1)->state, 3);

  update_board(&game_board);
  EXPECT_EQ(blocks, 4);
  EXPECT_EQ(game_board.burning, 0);
}

TEST(BlockDone, ScoresByBlocksLeftAndSecondsWithA16BitQuotient) {
  struct Case {
    int16_t count, blocks, seconds;
    int32_t score, score_after;
    int16_t blocks_after;
  } cases[] = {
      {208, 150, 40, 0, 5466, 149},                 // 666 + 40 x 120, not 40 x 25000 / 208
      {208, 1, 40, 1000, 1000 + 100000 + 4800, 0},  // the last block
      {208, 0, 40, 77, 77, 0},                      // nothing left to score
      {208, -2, 40, 77, 77, -2},
      {30000, 10, 500, 0, 10000, 9},  // 25000 / 30000 is 0
      {140, 3, 32767, 2000000000, 2000000000 + 33333 + 32767 * 178, 2},
  };
  const GAMEBOARD saved = game_board;
  for (const Case& c : cases) {
    game_board.count = c.count;
    blocks = c.blocks;
    game_seconds = c.seconds;
    score = c.score;
    block_done();
    EXPECT_EQ(score, c.score_after) << c.count << " " << c.blocks << " " << c.seconds;
    EXPECT_EQ(blocks, c.blocks_after);
  }
  game_board = saved;
}

// The fire step as plainly as it can be said: blocks one after the other in table order,
// on a copy of the screen, with its own states, count and score.
struct Reference {
  std::vector<uint8_t> pixels;
  uint32_t pitch;
  std::vector<int16_t> state;
  int16_t burning = 0, blocks = 0;
  int32_t score = 0;

  uint8_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * pitch + x]; }

  void step(int16_t seconds) {
    auto index = [](const BLOCK* b) {
      for (int16_t n = 0; n < game_board.count; n++)
        if (game_board.block_list[n] == b) return n;
      return int16_t{-1};
    };
    auto touch = [&](const BLOCK* b) {
      if (b && state[index(b)] == 0) state[index(b)] = 1;
    };
    for (int16_t n = 0; n < game_board.count; n++) {
      const BLOCK* b = game_board.block_list[n];
      if (state[n] != 2) continue;
      for (int y = b->y1; y <= b->y2; y++) {
        for (int x = b->x1; x <= b->x2; x++) {
          if (at(x, y) != 65) continue;
          for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) at(x + dx, y + dy) = ignite[at(x + dx, y + dy)];
          if (x == b->x1) touch(b->left);
          if (x == b->x2) touch(b->right);
          if (y == b->y1) touch(b->up);
          if (y == b->y2) touch(b->down);
        }
      }
    }
    burning = 0;
    for (int16_t n = 0; n < game_board.count; n++) {
      const BLOCK* b = game_board.block_list[n];
      if (state[n] != 1 && state[n] != 2) continue;
      bool found = false;
      for (int y = b->y1; y <= b->y2; y++) {
        for (int x = b->x1; x <= b->x2; x++) {
          if (at(x, y) > 63) {
            at(x, y) = burn[at(x, y)];
            found = true;
          }
        }
      }
      if (found) {
        state[n] = 2;
        burning++;
      } else if (state[n] == 2) {
        state[n] = 3;
        if (blocks > 0) {
          score += 100000 / blocks + int32_t{seconds} * (25000 / game_board.count);
          blocks--;
        }
      } else {
        state[n] = 0;
      }
    }
  }
};

struct Burnt {
  int blocks;       // burnt out
  int longest_run;  // most burning blocks seen side by side in one board row
};

int longest_burning_run() {
  int longest = 0;
  for (int16_t r = 0; r < game_board.rows; r++) {
    int run = 0;
    for (int16_t c = 0; c < game_board.cols; c++) {
      run = rig::block_at(r, c)->state == 2 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// Steps game_board until nothing burns (at most max_steps), comparing every step with the
// reference.
void burn_like_the_reference(int max_steps, Burnt* burnt) {
  *burnt = {0, 0};
  blocks = game_board.count;
  score = 0;
  const pc::Screen s = pc::screen();
  Reference ref{rig::screen_bytes(), s.pitch, {}, game_board.burning, blocks, score};
  for (int16_t n = 0; n < game_board.count; n++)
    ref.state.push_back(game_board.block_list[n]->state);

  for (int step = 1; step <= max_steps && game_board.burning > 0; step++) {
    game_seconds = static_cast<int16_t>(step / 18);
    burnt->longest_run = std::max(burnt->longest_run, longest_burning_run());
    update_board(&game_board);
    ref.step(game_seconds);
    ASSERT_EQ(rig::screen_bytes(), ref.pixels) << "step " << step;
    for (int16_t n = 0; n < game_board.count; n++)
      ASSERT_EQ(game_board.block_list[n]->state, ref.state[n]) << "step " << step << " block " << n;
    ASSERT_EQ(game_board.burning, ref.burning) << "step " << step;
    ASSERT_EQ(blocks, ref.blocks) << "step " << step;
    ASSERT_EQ(score, ref.score) << "step " << step;
    burnt->blocks = game_board.count - blocks;
  }
  EXPECT_EQ(game_board.burning, 0);
}

TEST(FireOnTheGameBoard, MatchesTheStepTakenBlockByBlockInTableOrder) {
  rig::Session session;
  session.game_board_on_game_box();
  board = 1234;
  level = 1;
  make_new_board(&game_board);
  // Fires in several places, some side by side, so that whole stretches of a row burn.
  for (int16_t n : {0, 5, 6, 7, 40, 41, 100, 150, 151, 152, 153, 207})
    ignite_block(game_board.block_list[n]);
  game_board.burning = 12;
  Burnt burnt;
  burn_like_the_reference(400, &burnt);
  EXPECT_GT(burnt.blocks, 20) << "the fire should have gone some way";
}

// The gfx number of the width x height mode on a card whose windows in that mode are 8 KB.
int16_t banked_mode(uint16_t width, uint16_t height, pc::Config* config) {
  for (pc::VesaMode& m : config->card.modes)
    if (m.width == width && m.height == height) m.window_kb = 8;
  test::Machine probe(*config);
  const int16_t mode = rig::find_mode(width, height);
  gfx_shutdown();
  return mode;
}

// A board wider than 64 blocks whose rows burn in stretches of more than 512 pixels, in a
// banked mode whose 8 KB windows hold 8 rows: rows above and below a front often lie in
// other window positions.
TEST(FireOnAWideBoard, MatchesTheStepTakenBlockByBlockInTableOrder) {
  pc::Config config;
  const int16_t mode = banked_mode(1024, 768, &config);
  ASSERT_GT(mode, 0);
  rig::Session session(mode, 14, config);
  const int16_t cols = 70, rows = 6;
  session.board_on_box(10, 61, cols, rows);
  // Mostly crosses and straight pieces, so that fire fills whole rows; some gaps, empty
  // squares and burnt-out blocks break the stretches.
  const int16_t kinds[] = {15, 15, 5, 15, 10, 15, 3, 15, 5, 12, 15, 0, 15, 15, 9, 6, 15};
  uint32_t seed = 99;
  for (int16_t r = 0; r < rows; r++) {
    for (int16_t c = 0; c < cols; c++) {
      seed = seed * 1103515245u + 12345u;
      const int16_t kind = kinds[(seed >> 16) % std::size(kinds)];
      rig::place(r, c, kind, (seed >> 8) % 23 == 0 ? 3 : 0);
    }
  }
  // All of row 2 at once, and a few more.
  for (int16_t c = 0; c < cols; c++) ignite_block(rig::block_at(2, c));
  for (int16_t n : {0, 63, 64, 65, 419}) ignite_block(game_board.block_list[n]);
  game_board.burning = cols + 5;
  Burnt burnt;
  burn_like_the_reference(2000, &burnt);
  EXPECT_GT(burnt.blocks, 200);
  EXPECT_GT(burnt.longest_run * map_size, 512);
  EXPECT_GT(burnt.longest_run, 64);
}

// The same board burnt in the 320 x 200 mode and in a banked mode whose 8 KB windows move
// every few rows gives the same pixels at every step.
std::vector<std::vector<uint8_t>> burn_history(int16_t mode, int16_t x, int16_t y,
                                               pc::Config config) {
  rig::Session session(mode, 14, config);
  session.board_on_box(x, y, 8, 10);
  board = 7;
  level = 0;
  make_new_board(&game_board);
  gfx_set_palette(show_pal);
  for (int16_t n : {0, 19, 44, 62, 79}) ignite_block(game_board.block_list[n]);
  game_board.burning = 5;
  if (mode != 0) {
    int positions = 0;
    for (int16_t row = y; row < y + 10 * 14 + 8; row++)
      positions += gfx_block_list[row] != gfx_block_list[row - 1];
    EXPECT_GE(positions, 10) << "the board should span many window positions";
  }
  const BLOCK* first = game_board.block_list[0];
  std::vector<std::vector<uint8_t>> history;
  for (int step = 0; step < 160; step++) {
    std::vector<uint8_t> frame;
    for (int py = first->y1 - 2; py <= first->y1 + 10 * 14 + 1; py++)
      for (int px = first->x1 - 2; px <= first->x1 + 8 * 14 + 1; px++)
        frame.push_back(rig::pixel(px, py));
    for (int16_t n = 0; n < game_board.count; n++)
      frame.push_back(static_cast<uint8_t>(game_board.block_list[n]->state));
    frame.push_back(static_cast<uint8_t>(game_board.burning));
    history.push_back(std::move(frame));
    update_board(&game_board);
  }
  return history;
}

TEST(FireBanked, GivesTheSamePixelsAsTheLinearMode) {
  const auto linear = burn_history(0, 10, 10, {});

  pc::Config config;
  const int16_t mode = banked_mode(640, 480, &config);
  ASSERT_GT(mode, 0);
  const auto banked = burn_history(mode, 300, 91, config);

  ASSERT_EQ(linear.size(), banked.size());
  EXPECT_GT(linear[100].back(), 0) << "the pipe alone burns for more than 100 steps";
  for (size_t i = 0; i < linear.size(); i++) ASSERT_EQ(linear[i], banked[i]) << "step " << i;
}

// In 640 x 480 on the default card, rows 0 to 101 all lie at window position 0.
TEST(FireBanked, MovesNoWindowWhileEveryRowLiesAtTheShownPosition) {
  int16_t mode = -1;
  {
    test::Machine probe;
    mode = rig::find_mode(640, 480);
    gfx_shutdown();
  }
  ASSERT_GT(mode, 0);
  rig::Session session(mode, 14);
  session.board_on_box(300, 20, 3, 3);
  for (int16_t r = 0; r < 3; r++)
    for (int16_t c = 0; c < 3; c++) rig::place(r, c, 15);
  ASSERT_EQ(gfx_rd_blk_num, 0);
  ASSERT_EQ(gfx_wr_blk_num, 0);
  ignite_block(rig::block_at(1, 1));
  game_board.burning = 1;
  const uint32_t moves = pc::vbe_window_moves();
  int steps = 0;
  while (game_board.burning > 0 && steps < 100) {
    update_board(&game_board);
    steps++;
  }
  EXPECT_EQ(game_board.burning, 0);
  EXPECT_GT(steps, 20);
  EXPECT_EQ(pc::vbe_window_moves(), moves);
}

}  // namespace
