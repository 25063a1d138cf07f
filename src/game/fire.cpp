#include "game/fire.h"

#include <cstring>

#include "game/board.h"
#include "game/clock.h"
#include "game/colors.h"
#include "game/layout.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "gfx/rows.h"

// One fire step gives exactly the pixels and states of the plain algorithm, which visits
// the blocks one by one in table order: pass 1 lets every front pixel of a burning block
// set its eight neighbours on fire, pass 2 moves every fire pixel of a burning or touched
// block one colour along the ramp and settles the block's state. This file does the same
// work a board row of blocks and a screen row of pixels at a time:
//
// - Blocks as bits. The blocks of a board row are taken up to 64 at a time as the bits of
//   one word (bit i: the group's block i is burning, say). A stretch of set bits is a run
//   of blocks side by side, whose squares touch: row k of every square of the run is one
//   stretch of one screen row, so the run costs one window check and one search per row
//   instead of one per block (for_runs).
// - Fronts by memchr. Pass 1 finds the front colour in a whole stretch with one byte
//   search, then serves every front found, first in row y, then in y - 1 and y + 1, so
//   that each window moves once per row rather than once per front.
// - Fire by words. Pass 2 wants every pixel above 63, that is with bit 6 or bit 7 set.
//   Eight pixels are read as one 64-bit word w, and (w | w << 1) & 8080...80h keeps bit 7
//   of exactly those bytes (fire_bytes: bit 6 moves to bit 7 within its own byte; what
//   crosses into the next byte lands in bit 0, which the mask drops). Each bit left names
//   one pixel, at byte index (trailing zeros / 8) (for_flagged).
//
// Why the order of the work does not matter. Pass 1 writes only through ignite, which
// turns fuel into color_fire and leaves every other value as it is: two writes to one
// pixel give the same value in either order, and a pixel set on fire is never taken for
// a front in the same pass. Its edge tests only raise idle neighbours to touched. In pass
// 2 a block's work reads and writes its own square's pixels and its own state, and the
// squares do not overlap. So rows of runs give what blocks in table order give.
//
// Worked example. A board row of five blocks of map_size 14 whose states are burning,
// touched, burning, burning, idle. Pass 1: burning = 01101b (block 0 in bit 0), two runs,
// (0, 1) and (2, 2): in each of the 14 rows it searches 14 pixels from block 0's x1 and 28
// from block 2's. Pass 2: active = 01111b, one run (0, 4): 56 pixels a row, seven words.
// If the third word holds the pixels 30 30 41 42 20 3F 30 40 (hex, first pixel first), it
// flags its bytes 2, 3 and 7: the front 41h, the ember 42h and the fresh fire 40h, not the
// ash 3Fh nor the fuel 30h. They are pixels 18, 19 and 23 of the run, all in block 1
// (pixels 14 to 27), which will therefore be burning after the step. Block 4, idle, is
// never read.

namespace {

constexpr uint64_t high_bits = 0x8080808080808080ull;

uint64_t load8(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Bit 7 of every byte above 63: exactly those with bit 6 or bit 7 set.
uint64_t fire_bytes(uint64_t word) {
  return (word | (word << 1)) & high_bits;
}

// Calls f(i), in ascending order, for each of the n bytes at row that flags() marks.
template <typename Flags, typename F>
void for_flagged(const uint8_t* row, int32_t n, Flags flags, F f) {
  int32_t i = 0;
  for (; i + 8 <= n; i += 8) {
    for (uint64_t m = flags(load8(row + i)); m; m &= m - 1) f(i + (__builtin_ctzll(m) >> 3));
  }
  if (i == n) return;
  if (n >= 8) {
    // The last 8 bytes, without those already done.
    const int32_t start = n - 8;
    const int done = 8 * (i - start);
    for (uint64_t m = flags(load8(row + start)) >> done << done; m; m &= m - 1)
      f(start + (__builtin_ctzll(m) >> 3));
    return;
  }
  for (; i < n; i++) {
    if (flags(row[i]) & high_bits) f(i);
  }
}

void touch(BLOCK* b) {
  if (b && b->state == block_idle) b->state = block_touched;
}

// Blocks side by side in one board row: the squares touch, so row y of all of them is one
// stretch of count x map_size pixels from the first one's x1.
struct Run {
  BLOCK** blocks;
  int count;
};

// Calls f(block index in the run, byte index in the stretch) for the flagged bytes.
template <typename Flags, typename F>
void for_flagged_blocks(const uint8_t* row, const Run& run, Flags flags, F f) {
  const int32_t size = map_size;
  int b = 0;
  int32_t end = size;
  for_flagged(row, size * run.count, flags, [&](int32_t i) {
    while (i >= end) {
      b++;
      end += size;
    }
    f(b, i);
  });
}

// Pass 1 on row y of burning blocks: every front pixel sets its eight neighbours on fire.
// The fronts of a stretch are found first and then served row by row (y, y - 1, y + 1):
// ignite turns fuel into 64 and leaves every other value, so the order of the writes
// changes nothing, and the windows move once per row instead of once per front.
void spread_row(const Run& run, int16_t y) {
  constexpr int32_t stretch = 512;
  const int16_t size = map_size;
  const int16_t x0 = run.blocks[0]->x1;
  const int32_t n = int32_t{size} * run.count;
  int16_t fronts[stretch];  // columns from x0
  for (int32_t s0 = 0; s0 < n; s0 += stretch) {
    const int32_t length = n - s0 < stretch ? n - s0 : stretch;
    int count = 0;
    const uint8_t* from = gfx_rd_row(y) + x0 + s0;
    const uint8_t* end = from + length;
    for (const uint8_t* p = from; (p = static_cast<const uint8_t*>(
                                       std::memchr(p, color_front, static_cast<size_t>(end - p))));
         p++)
      fronts[count++] = static_cast<int16_t>(s0 + (p - from));
    if (count == 0) continue;
    for (const int16_t dy : {0, -1, 1}) {
      const int16_t row = static_cast<int16_t>(y + dy);
      const uint8_t* rd = gfx_rd_row(row) + x0;
      uint8_t* wr = gfx_wr_row(row) + x0;
      for (int f = 0; f < count; f++) {
        const int16_t i = fronts[f];
        wr[i - 1] = ignite[rd[i - 1]];
        if (dy != 0) wr[i] = ignite[rd[i]];
        wr[i + 1] = ignite[rd[i + 1]];
      }
    }
    int b = 0;
    for (int f = 0; f < count; f++) {
      const int16_t x = static_cast<int16_t>(x0 + fronts[f]);
      while (x > run.blocks[b]->x2) b++;
      BLOCK* blk = run.blocks[b];
      if (x == blk->x1) touch(blk->left);
      if (x == blk->x2) touch(blk->right);
      if (y == blk->y1) touch(blk->up);
      if (y == blk->y2) touch(blk->down);
    }
  }
}

// Pass 2 on row y of burning or touched blocks: every pixel above 63 through burn. Sets
// bit b of found for each block b of the run that had one.
void burn_row(const Run& run, int16_t y, uint64_t* found) {
  const uint8_t* rd = gfx_rd_row(y) + run.blocks[0]->x1;
  uint8_t* wr = gfx_wr_row(y) + run.blocks[0]->x1;
  for_flagged_blocks(rd, run, fire_bytes, [&](int b, int32_t i) {
    wr[i] = burn[rd[i]];
    *found |= uint64_t{1} << b;
  });
}

// Up to 64 blocks of one board row at a time, as bits of a word.
constexpr int16_t group = 64;

// Calls f(first bit, length) for each stretch of consecutive set bits, lowest first.
template <typename F>
void for_runs(uint64_t bits, F f) {
  while (bits) {
    const int first = __builtin_ctzll(bits);
    const uint64_t rest = ~(bits >> first);
    const int length = rest ? __builtin_ctzll(rest) : 64 - first;
    f(first, length);
    bits &= length + first >= 64 ? 0 : ~uint64_t{0} << (first + length);
  }
}

template <typename F>
void for_bits(uint64_t bits, F f) {
  for (; bits; bits &= bits - 1) f(__builtin_ctzll(bits));
}

// Calls f(first block of a group, its size) for the groups of every board row.
template <typename F>
void for_groups(const GAMEBOARD* board, F f) {
  for (int16_t r = 0; r < board->rows; r++) {
    for (int16_t c0 = 0; c0 < board->cols; c0 += group) {
      const int16_t left = static_cast<int16_t>(board->cols - c0);
      f(board->block_list + r * board->cols + c0, left < group ? left : group);
    }
  }
}

}  // namespace

void update_board(GAMEBOARD* board) {
  const int16_t size = map_size;
  for_groups(board, [&](BLOCK** line, int16_t n) {
    uint64_t burning = 0;
    for (int16_t i = 0; i < n; i++) burning |= uint64_t{line[i]->state == block_burning} << i;
    for (int16_t k = 0; burning && k < size; k++) {
      for_runs(burning, [&](int first, int length) {
        const Run run{line + first, length};
        spread_row(run, static_cast<int16_t>(run.blocks[0]->y1 + k));
      });
    }
  });

  board->burning = 0;
  for_groups(board, [&](BLOCK** line, int16_t n) {
    uint64_t active = 0, found = 0;
    for (int16_t i = 0; i < n; i++)
      active |= uint64_t{line[i]->state == block_burning || line[i]->state == block_touched} << i;
    for (int16_t k = 0; active && k < size; k++) {
      for_runs(active, [&](int first, int length) {
        const Run run{line + first, length};
        uint64_t run_found = 0;
        burn_row(run, static_cast<int16_t>(run.blocks[0]->y1 + k), &run_found);
        found |= run_found << first;
      });
    }
    for_bits(active, [&](int i) {
      BLOCK* b = line[i];
      if (found >> i & 1) {
        b->state = block_burning;
        board->burning++;
      } else if (b->state == block_burning) {
        b->state = block_burnt;
        block_done();
      } else {
        b->state = block_idle;
      }
    });
  });
}

void block_done() {
  if (blocks <= 0) return;
  // 32-bit score; the per-second quotient is a 16-bit division.
  const int16_t per_second = static_cast<int16_t>(25000 / game_board.count);
  score = score + int32_t{100000} / blocks;
  score = score + int32_t{game_seconds} * per_second;
  blocks = static_cast<int16_t>(blocks - 1);
}
