/*
 * Checks make_new_board on the 13 x 16 game board against fixed results, against a model of the
 * same generator, and when memory for its stack runs out. A kind is a set of four arms: bit 0
 * right, bit 1 up, bit 2 left, bit 3 down. The model repeats the builder's random draws in the
 * same order and records the quarter turns, so the test can undo them and check that all squares
 * connect.
 */
#include "game/builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <queue>
#include <string>
#include <vector>

#include "game/colors.h"
#include "game/layout.h"
#include "game/pieces.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "rig.h"

namespace {

std::vector<int16_t> kinds() {
  std::vector<int16_t> out;
  for (int16_t n = 0; n < game_board.count; n++) out.push_back(game_board.block_list[n]->kind);
  return out;
}

std::vector<int16_t> top_row() {
  std::vector<int16_t> k = kinds();
  return {k.begin(), k.begin() + game_board.cols};
}

std::vector<int16_t> column0() {
  std::vector<int16_t> out;
  for (int16_t r = 0; r < game_board.rows; r++) out.push_back(rig::block_at(r, 0)->kind);
  return out;
}

// The expected boards below depend on the grid size, so the set-up stops a test at once if the box
// yields anything but 13 rows of 16.
class Builder : public ::testing::Test {
 protected:
  void SetUp() override {
    session_.game_board_on_game_box();
    ASSERT_EQ(game_board.rows, 13);
    ASSERT_EQ(game_board.cols, 16);
  }
  // The builder takes its number and level from globals; both stay set after the call.
  static std::vector<int16_t> build(int16_t number, int16_t lvl) {
    board = number;
    level = lvl;
    make_new_board(&game_board);
    return kinds();
  }
  rig::Session session_;
};

// The first column shows the fixed pipe: 8 and seven 10s at level 0, 8 and three 10s at level 2.
// The square below it has its up arm (bit 1) set, as in kind 3.
TEST_F(Builder, WorkedBoards) {
  build(0, 0);
  EXPECT_EQ(top_row(),
            (std::vector<int16_t>{8, 15, 12, 9, 15, 5, 13, 7, 13, 13, 9, 15, 5, 10, 13, 12}));
  EXPECT_EQ(column0(), (std::vector<int16_t>{8, 10, 10, 10, 10, 10, 10, 10, 3, 9, 14, 10, 7}));

  build(1234, 2);
  EXPECT_EQ(top_row(),
            (std::vector<int16_t>{8, 12, 14, 10, 10, 10, 14, 15, 15, 3, 7, 5, 11, 9, 12, 3}));
  EXPECT_EQ(column0(), (std::vector<int16_t>{8, 10, 10, 10, 3, 3, 13, 6, 6, 15, 5, 7, 7}));
}

TEST_F(Builder, ReturnsBlockZeroAndDrawsEveryBlockUnderTheHiddenPalette) {
  // Starting from the visible palette makes the check at the end prove that the builder itself
  // switched to the hidden one.
  gfx_set_palette(show_pal);
  board = 42;
  level = 1;
  EXPECT_EQ(make_new_board(&game_board), game_board.block_list[0]);
  for (int16_t n = 0; n < game_board.count; n++) {
    const BLOCK* b = game_board.block_list[n];
    const uint8_t* picture = map_tbl[b->kind];
    ASSERT_EQ(rig::square(b), std::vector<uint8_t>(picture, picture + map_size * map_size))
        << "block " << n;
  }
  uint8_t dac[768];
  pc::dac_read_all(dac);
  for (int i = 0; i < 256; i++) {
    // The DAC keeps six bits per component, hence the shift of the 8-bit palette values.
    ASSERT_EQ(dac[3 * i], hide_pal[i].red >> 2) << "entry " << i;
    ASSERT_EQ(dac[3 * i + 2], hide_pal[i].blue >> 2) << "entry " << i;
  }
}

TEST_F(Builder, SameNumberAndLevelGiveTheSameBoardWhateverTheSpeed) {
  speed = 0;
  const std::vector<int16_t> first = build(777, 1);
  // Another board in between makes the repeat of 777 a real rebuild, not a look at squares left
  // from the first one.
  build(778, 1);
  speed = 2;
  EXPECT_EQ(build(777, 1), first);
  EXPECT_NE(build(777, 0), first);
}

// What the builder must have done, worked out on a grid of indices with a generator of
// our own: the kinds after the walk, and for every dressed block the clockwise quarter
// turns it got. Compared with the real board, it tells which pieces were turned, so the
// board can be turned back and its connectivity checked.
struct Plan {
  std::vector<int> tree;   // kinds when the walk has finished
  std::vector<int> kind;   // final kinds
  std::vector<int> turns;  // clockwise quarter turns of the dressing, 0 for none
  std::vector<bool> dressed;
};

int neighbour_index(int i, int dir, int rows, int cols) {
  const int r = i / cols, c = i % cols;
  switch (dir) {
    case 0:
      return c + 1 < cols ? i + 1 : -1;
    case 1:
      return r > 0 ? i - cols : -1;
    case 2:
      return c > 0 ? i - 1 : -1;
    default:
      return r + 1 < rows ? i + cols : -1;
  }
}

// Doubling the four bits turns the shift into a rotation. Right (1) turned once is (1 | 16) >> 1 =
// 8, down; with m = 3 it is 2, up, a quarter turn the other way.
int turn_clockwise(int kind, int m) {
  return ((kind | (kind << 4)) >> m) & 15;
}

Plan plan(int rows, int cols, uint16_t number, int lvl) {
  uint32_t seed = number;
  // The result lies in 0 to k - 1: a 15-bit draw of 16384 with k = 3 gives 1. Each call advances
  // the seed, so an added, dropped or reordered call changes the rest of the plan.
  auto rnd = [&](int k) {
    seed = seed * 22695477u + 1u;
    return static_cast<int>(((seed >> 16) & 0x7FFF) * static_cast<uint32_t>(k) / 32768);
  };
  const int n = rows * cols, pipe = 8 - 2 * lvl;
  // State 3 marks a square not yet visited, 0 one that keeps its kind from the walk, and 5 one to
  // be dressed afterwards.
  std::vector<int> state(n, 3), kind(n, 0);
  for (int r = 0; r < pipe; r++) {
    state[r * cols] = 0;
    kind[r * cols] = r == 0 ? 8 : 10;
  }
  // The walk starts just below the pipe, with an up arm that meets the pipe's last square.
  std::vector<int> stack{pipe * cols};
  state[pipe * cols] = 0;
  kind[pipe * cols] = 2;
  int dir = 0, tries = 0;
  while (true) {
    tries++;
    const int cur = stack.back();
    const int nxt = neighbour_index(cur, dir, rows, cols);
    // Arms are opened only into unvisited squares, so the walk joins them as a tree, without
    // loops.
    if (!(kind[cur] >> dir & 1) && nxt >= 0 && state[nxt] == 3) {
      kind[cur] |= 1 << dir;
      stack.push_back(nxt);
      const int depth = static_cast<int>(stack.size()) - 1;
      // The start has depth 0. At level 0 squares are dressed from depth 4 on, at level 2 already
      // from depth 2.
      state[nxt] = depth > 3 - lvl ? 5 : 0;
      // The direction is reversed to give the new square its arm back to the old one; adding 1 to
      // 3 then picks one of the other three directions.
      dir = (dir + 2) & 3;
      kind[nxt] = 1 << dir;
      dir = (dir + 1 + rnd(3)) & 3;
      tries = 0;
    }
    if (tries > 0) dir = (dir + 1) & 3;
    // Five failures are needed before stepping back: all four directions, then the first once
    // more. The extra try draws no random number.
    if (tries <= 4) continue;
    stack.pop_back();
    if (stack.empty()) break;
    dir = rnd(4);
    tries = 0;
  }
  Plan p{kind, kind, std::vector<int>(n, 0), std::vector<bool>(n, false)};
  for (int i = 0; i < n; i++) {
    if (state[i] != 5) continue;
    int& k = p.kind[i];
    p.dressed[i] = true;
    // An extra arm comes in 4 of 7 draws at level 0 and 2 of 9 at level 2. The draw stands before
    // the test for 15 so that it happens for full crosses too; without that test the search for a
    // free arm would never end.
    if (rnd(lvl + 7) < 4 - lvl && k != 15) {
      int d = rnd(4);
      while (k >> d & 1) d = (d + 1) & 3;
      k |= 1 << d;
    }
    if (rnd(15) == 0) k = 15;
    // A lone arm gains the one a quarter turn anticlockwise, making an elbow: 1 becomes 1 | 2 = 3.
    if (k == 1 || k == 2 || k == 4 || k == 8) k |= turn_clockwise(k, 3);
    // A third of the dressed squares are turned at level 0, two thirds at level 1, all at level 2.
    if (rnd(3) <= lvl) {
      p.turns[i] = rnd(3) + 1;
      k = turn_clockwise(k, p.turns[i]);
    }
  }
  return p;
}

// Blocks reachable from block 0 through arms that meet their neighbour's arm.
int connected_from_start(const std::vector<int>& kind, int rows, int cols) {
  std::vector<bool> seen(kind.size(), false);
  std::queue<int> todo;
  todo.push(0);
  seen[0] = true;
  int reached = 0;
  while (!todo.empty()) {
    const int i = todo.front();
    todo.pop();
    reached++;
    for (int dir = 0; dir < 4; dir++) {
      const int j = neighbour_index(i, dir, rows, cols);
      if (j < 0 || seen[j] || !(kind[i] >> dir & 1) || !(kind[j] >> ((dir + 2) & 3) & 1)) continue;
      // Marking on entry to the queue, not on removal, keeps a square with two ways in from being
      // counted twice.
      seen[j] = true;
      todo.push(j);
    }
  }
  return reached;
}

TEST_F(Builder, PropertiesOverManyNumbersAndAllLevels) {
  const int rows = game_board.rows, cols = game_board.cols;
  std::vector<uint16_t> numbers;
  for (uint16_t n = 0; n < 120; n++) numbers.push_back(n);
  for (uint16_t n : {1234, 4321, 5000, 8191, 9998, 9999}) numbers.push_back(n);
  int turned = 0, dressed = 0;
  for (int16_t lvl = 0; lvl <= 2; lvl++) {
    const int pipe = 8 - 2 * lvl;
    for (uint16_t number : numbers) {
      SCOPED_TRACE("board " + std::to_string(number) + " level " + std::to_string(lvl));
      build(static_cast<int16_t>(number), lvl);
      const Plan p = plan(rows, cols, number, lvl);
      std::vector<int> untwisted(p.kind.size());
      for (int16_t i = 0; i < game_board.count; i++) {
        const BLOCK* b = game_board.block_list[i];
        ASSERT_EQ(b->state, 0) << "block " << i;
        ASSERT_GE(b->kind, 1) << "block " << i;
        ASSERT_LE(b->kind, 15) << "block " << i;
        ASSERT_EQ(b->kind, p.kind[i]) << "block " << i;
        if (p.dressed[i]) {
          ASSERT_NE(__builtin_popcount(b->kind), 1) << "dressed block " << i;
        } else {
          ASSERT_EQ(b->kind, p.tree[i]) << "undressed block " << i;
        }
        // Completes the full circle: a piece turned once gets three more quarter turns, and an
        // unturned one gets (4 - 0) & 3 = 0.
        untwisted[i] = turn_clockwise(b->kind, (4 - p.turns[i]) & 3);
        turned += p.turns[i] != 0;
        dressed += p.dressed[i];
      }
      for (int r = 0; r < pipe; r++) ASSERT_EQ(p.dressed[r * cols], false);
      EXPECT_EQ(rig::block_at(0, 0)->kind, 8);
      for (int16_t r = 1; r < pipe; r++) EXPECT_EQ(rig::block_at(r, 0)->kind, 10);
      const BLOCK* start = rig::block_at(static_cast<int16_t>(pipe), 0);
      EXPECT_TRUE(start->kind & 2);
      EXPECT_FALSE(p.dressed[pipe * cols]);
      // With the turns undone, each square must be reachable from the top of the pipe; extra arms
      // from the dressing can add links but not break any.
      EXPECT_EQ(connected_from_start(untwisted, rows, cols), rows * cols);
    }
  }
  // The dressing really turned pieces, at every level.
  EXPECT_GT(turned, 0);
  EXPECT_GT(dressed, turned);
}

// What the program had printed at each call of the shutdown hook.
const test::Machine* hooked = nullptr;
std::vector<std::string> printed_at_hook;

TEST_F(Builder, WithoutMemoryForTheStackCallsTheShutdownHookThenEnds) {
  hooked = &session_.machine();
  printed_at_hook.clear();
  // The lambda captures nothing, so it reaches the machine and the record through the two globals
  // above.
  builder_shutdown = [] { printed_at_hook.push_back(hooked->stdout_text()); };
  const std::vector<int16_t> before = kinds();
  // The boards were allocated during set-up, so the next allocation is the builder's stack.
  pc::heap_fail_nth(1);
  board = 5;
  level = 0;
  try {
    make_new_board(&game_board);
    ADD_FAILURE() << "make_new_board returned";
  } catch (const pc::Exit& e) {
    EXPECT_EQ(e.code, 2);
  }
  // The hook reads a machine owned by this fixture, so it must not outlive the test.
  builder_shutdown = nullptr;
  EXPECT_EQ(printed_at_hook, std::vector<std::string>{""}) << "once, before the message";
  EXPECT_EQ(session_.machine().stdout_text(),
            "\nERROR: Insufficient RAM for board builder stack\n\n");
  EXPECT_EQ(kinds(), before);  // the board is neither freed nor changed
}

}  // namespace
