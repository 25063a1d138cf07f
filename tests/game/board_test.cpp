#include "game/board.h"

#include <gtest/gtest.h>

#include <string>

#include "game/screen_rig.h"
#include "game/settings.h"

namespace {

class Board : public rig::Screen {};

// Geometry, links and initial state of every block.
void expect_grid(const GAMEBOARD& gb, int16_t rows, int16_t cols, int x0, int y0) {
  ASSERT_EQ(gb.rows, rows);
  ASSERT_EQ(gb.cols, cols);
  ASSERT_EQ(gb.count, rows * cols);
  EXPECT_EQ(gb.burning, 0);
  const BOX& box = *gb.box;
  for (int n = 0; n < gb.count; ++n) {
    SCOPED_TRACE(testing::Message() << "block " << n);
    const BLOCK* b = gb.block_list[n];
    const int r = n / cols, c = n % cols;
    EXPECT_EQ(b->x1, x0 + c * map_size);
    EXPECT_EQ(b->x2, b->x1 + map_size - 1);
    EXPECT_EQ(b->y1, y0 + r * map_size);
    EXPECT_EQ(b->y2, b->y1 + map_size - 1);
    EXPECT_EQ(b->kind, -1);
    EXPECT_EQ(b->state, 0);
    // The fire reads the pixel ring around a square: it lies inside the frame.
    EXPECT_GE(b->x1 - 1, box.x + box.border);
    EXPECT_LE(b->x2 + 1, box.x + box.width - box.border - 1);
    EXPECT_GE(b->y1 - 1, box.y + box.border);
    EXPECT_LE(b->y2 + 1, box.y + box.height - box.border - 1);
    EXPECT_EQ(b->up, r > 0 ? gb.block_list[n - cols] : nullptr);
    EXPECT_EQ(b->down, r < rows - 1 ? gb.block_list[n + cols] : nullptr);
    EXPECT_EQ(b->left, c > 0 ? gb.block_list[n - 1] : nullptr);
    EXPECT_EQ(b->right, c < cols - 1 ? gb.block_list[n + 1] : nullptr);
    if (b->up) {
      EXPECT_EQ(b->up->down, b);
    }
    if (b->left) {
      EXPECT_EQ(b->left->right, b);
    }
  }
}

TEST_F(Board, StandardModeGameAndTitleBoards) {
  ASSERT_EQ(init_graphics(0), 1);
  ASSERT_EQ(init_board(&title_board, &title_box), 1);
  ASSERT_EQ(init_board(&game_board, &game_box), 1);
  EXPECT_EQ(game_board.box, &game_box);
  EXPECT_EQ(title_board.box, &title_box);
  expect_grid(game_board, 13, 16, 8, 9);
  // Title box 288 x 106 at (16, 10): 20 x 7 squares from (20, 14).
  expect_grid(title_board, 7, 20, 20, 14);
}

TEST_F(Board, LargeModeGameBoard) {
  ASSERT_EQ(init_graphics(2), 1);  // 640 x 480, map_size 21
  ASSERT_EQ(init_board(&game_board, &game_box), 1);
  // Box 531 x 460 at (10, 10), frame 5: 24 x 20 squares, centred.
  expect_grid(game_board, 20, 24, 10 + (531 - 24 * 21) / 2, 10 + (460 - 20 * 21) / 2);
}

struct AllocationFailure {
  int nth;  // counted from the first allocation of the title board
  const char* message;
};

class BoardAllocation : public rig::Screen,
                        public ::testing::WithParamInterface<AllocationFailure> {};

// Title board: table, then 7 rows; game board: table, then 13 rows.
INSTANTIATE_TEST_SUITE_P(
    EachKind, BoardAllocation,
    ::testing::Values(
        AllocationFailure{1, "\nERROR: Insufficient RAM for gameboard data pointers\n\n"},
        AllocationFailure{2, "\nERROR: Insufficient RAM for gameboard data\n\n"},
        AllocationFailure{6, "\nERROR: Insufficient RAM for gameboard data\n\n"},
        AllocationFailure{9, "\nERROR: Insufficient RAM for gameboard data pointers\n\n"},
        AllocationFailure{10, "\nERROR: Insufficient RAM for gameboard data\n\n"},
        AllocationFailure{22, "\nERROR: Insufficient RAM for gameboard data\n\n"}));

TEST_P(BoardAllocation, ShutsDownReportsAndFreesEverythingOnce) {
  const long live_before = pc::heap_stats().live;
  ASSERT_EQ(init_graphics(0), 1);
  pc::heap_fail_nth(GetParam().nth);
  const bool title_ok = init_board(&title_board, &title_box) == 1;
  const bool ok = title_ok && init_board(&game_board, &game_box) == 1;
  EXPECT_FALSE(ok);
  EXPECT_EQ(title_ok, GetParam().nth > 8);
  const std::string out = machine_.stdout_text();
  EXPECT_EQ(out, GetParam().message);
  EXPECT_FALSE(pc::screen().graphics);
  const pc::HeapStats heap = pc::heap_stats();
  EXPECT_EQ(heap.live, live_before);
  EXPECT_EQ(heap.bad_frees, 0);
}

TEST_F(Board, FreeallReleasesBoardsAndPicturesOnceEvenWhenCalledTwice) {
  bring_up(0);
  const pc::HeapStats up = pc::heap_stats();
  freeall();
  const pc::HeapStats freed = pc::heap_stats();
  // 16 pictures; a table and 7 rows for the title board, a table and 13 rows for the game.
  EXPECT_EQ(freed.frees - up.frees, 16 + 8 + 14);
  EXPECT_EQ(game_board.block_list, nullptr);
  EXPECT_EQ(map_tbl[15], nullptr);
  freeall();  // a critical error on the way out calls it again
  EXPECT_EQ(pc::heap_stats().frees, freed.frees);
  EXPECT_EQ(pc::heap_stats().bad_frees, 0);
}

}  // namespace
