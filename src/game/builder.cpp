/*
 * Generates a board that is the same each time for the same board number, level and size.
 * make_new_board lays a straight pipe down the left column, walk grows a tree of matching arms
 * from its end, and dress then alters the blocks further along. All choices draw on one seeded
 * sequence, so adding, dropping or reordering a single rand_below call changes the boards.
 */
#include "game/builder.h"

#include "game/board.h"
#include "game/colors.h"
#include "game/pieces.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "pc/pc.h"

void (*builder_shutdown)() = nullptr;

namespace board_rng {

static uint32_t state = 0;

namespace {
const pc::FreshAtBoot fresh([] { pc::make_fresh(builder_shutdown, state); });
}  // namespace

void srand(uint16_t seed) {
  state = seed;
}

int16_t rand() {
  state = state * 22695477u + 1u;  // modulo 2^32
  return static_cast<int16_t>((state >> 16) & 0x7FFF);
}

}  // namespace board_rng

// 0 to k - 1; the product needs 32 bits.
static int16_t rand_below(int16_t k) {
  // Scales by the high bits instead of a remainder: 16384 with k = 3 gives 49152 / 32768 = 1.
  return static_cast<int16_t>(int32_t{board_rng::rand()} * k / 32768);
}

// Directions run counter-clockwise from right, so 1 << dir is the arm bit and (dir + 2) & 3 the
// opposite direction.
static BLOCK* neighbour(const BLOCK* b, int16_t dir) {
  switch (dir) {
    case 0:
      return b->right;
    case 1:
      return b->up;
    case 2:
      return b->left;
    default:
      return b->down;
  }
}

// Depth-first walk from the pipe's end: joins every block in state 3 into one tree.
static void walk(BLOCK** stack) {
  int16_t d = 0, dir = 0, tries = 0;
  for (;;) {
    tries++;
    BLOCK* cur = stack[d];
    BLOCK* nxt = neighbour(cur, dir);
    if (!(cur->kind & (1 << dir)) && nxt && nxt->state == 3) {
      cur->kind |= static_cast<int16_t>(1 << dir);
      stack[++d] = nxt;
      // Leaving state 3 keeps a block from being entered twice, which also bounds the stack to
      // count entries. State 5 marks it for dress: at level 1, depth 3 and beyond.
      nxt->state = d > 3 - level ? 5 : 0;
      dir = (dir + 2) & 3;
      nxt->kind = static_cast<int16_t>(1 << dir);
      // Adds 1 to 3, so the walk never tries first to go straight back.
      dir = static_cast<int16_t>((dir + 1 + rand_below(3)) & 3);
      tries = 0;
    }
    if (tries > 0) dir = (dir + 1) & 3;
    // Only the fifth failure steps back; by then all four directions have been tried.
    if (tries <= 4) continue;
    if (d == 0) return;
    d--;
    dir = rand_below(4);
    tries = 0;
  }
}

// An extra arm, maybe a cross, no dead end, maybe a clockwise turn.
static void dress(BLOCK* b) {
  b->state = 0;
  // At level 1 this holds for 3 draws in 8. A full cross is excluded because the search below for
  // a free arm would not end.
  if (rand_below(static_cast<int16_t>(level + 7)) < 4 - level && b->kind != 15) {
    int16_t dir = rand_below(4);
    while (b->kind & (1 << dir)) dir = (dir + 1) & 3;
    b->kind |= static_cast<int16_t>(1 << dir);
  }
  if (rand_below(15) == 0) b->kind = 15;
  // A single arm gets the next one counter-clockwise: a corner.
  if (b->kind == 1 || b->kind == 2 || b->kind == 4 || b->kind == 8)
    b->kind |= static_cast<int16_t>(((b->kind << 1) | (b->kind >> 3)) & 15);
  if (rand_below(3) <= level) {
    int16_t m = static_cast<int16_t>(rand_below(3) + 1);
    // Doubling the four bits turns the shift into a rotation: kind 3 (right, up) with m = 1 gives
    // 33h >> 1 = 19h, so 9 (right, down).
    b->kind = static_cast<int16_t>(((b->kind | (b->kind << 4)) >> m) & 15);
  }
}

BLOCK* make_new_board(GAMEBOARD* gb) {
  auto** stack = static_cast<BLOCK**>(pc::farcalloc(gb->count, sizeof(BLOCK*)));
  if (!stack) {
    if (builder_shutdown) builder_shutdown();
    pc::dos_write("\nERROR: Insufficient RAM for board builder stack\n\n");
    pc::dos_exit(2);
  }
  gfx_set_palette(hide_pal);
  for (int16_t n = 0; n < gb->count; n++) {
    BLOCK* b = gb->block_list[n];
    b->state = 3;
    b->kind = 0;
    draw_block(b);
  }
  board_rng::srand(static_cast<uint16_t>(board));

  // Level 1 gives 6 pipe blocks; the board needs at least one row more for the walk's start.
  const int16_t pipe = static_cast<int16_t>(8 - 2 * level);
  for (int16_t r = 0; r < pipe; r++) {
    BLOCK* b = gb->block_list[r * gb->cols];
    b->state = 0;
    b->kind = r == 0 ? 8 : 10;
    draw_block(b);
  }
  BLOCK* start = gb->block_list[pipe * gb->cols];
  start->state = 0;
  start->kind = 2;
  stack[0] = start;
  walk(stack);

  for (int16_t n = 0; n < gb->count; n++) {
    BLOCK* b = gb->block_list[n];
    if (b->state == 5) dress(b);
    draw_block(b);
  }
  pc::farfree(stack);
  return gb->block_list[0];
}
