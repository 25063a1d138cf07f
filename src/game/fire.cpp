#include "game/fire.h"

#include <cstring>

#include "game/board.h"
#include "game/clock.h"
#include "game/colors.h"
#include "game/layout.h"
#include "game/settings.h"
#include "gfx/gfx.h"

// Both passes visit the blocks of a board row pixel row by pixel row, and a run of
// neighbouring blocks that need the same work as one stretch of the row, so that each row
// costs one window check and one byte search rather than one per block. Each block's work
// only reads and writes pixels and states that no other block's work of the same pass
// depends on, and blocks are resolved in table order, so the result is that of visiting
// the blocks one after the other in table order.

namespace {

// The row model of the current mode, fixed while a step runs. The windows' addresses are
// not: a row's address is taken after the move that shows it.
struct Rows {
  const uint16_t* pos = gfx_block_list;
  const uint16_t* off = gfx_offset_list;

  const uint8_t* rd(int16_t y) const {
    if (gfx_rd_blk_num != pos[y]) gfx_set_rd_blk_num(pos[y]);
    return gfx_rd_win_seg + off[y];
  }
  uint8_t* wr(int16_t y) const {
    if (gfx_wr_blk_num != pos[y]) gfx_set_wr_blk_num(pos[y]);
    return gfx_wr_win_seg + off[y];
  }
};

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
    if (flags(row[i]) & 0x80) f(i);
  }
}

void touch(BLOCK* b) {
  if (b && b->state == 0) b->state = 1;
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
void spread_row(const Rows& rows, const Run& run, int16_t y) {
  constexpr int32_t stretch = 512;
  const int16_t size = map_size;
  const int16_t x0 = run.blocks[0]->x1;
  const int32_t n = int32_t{size} * run.count;
  int16_t fronts[stretch];  // columns from x0
  for (int32_t s0 = 0; s0 < n; s0 += stretch) {
    const int32_t length = n - s0 < stretch ? n - s0 : stretch;
    int count = 0;
    const uint8_t* from = rows.rd(y) + x0 + s0;
    const uint8_t* end = from + length;
    for (const uint8_t* p = from;
         (p = static_cast<const uint8_t*>(std::memchr(p, 65, static_cast<size_t>(end - p)))); p++)
      fronts[count++] = static_cast<int16_t>(s0 + (p - from));
    if (count == 0) continue;
    for (const int16_t dy : {0, -1, 1}) {
      const int16_t row = static_cast<int16_t>(y + dy);
      const uint8_t* rd = rows.rd(row) + x0;
      uint8_t* wr = rows.wr(row) + x0;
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
void burn_row(const Rows& rows, const Run& run, int16_t y, uint64_t* found) {
  const uint8_t* rd = rows.rd(y) + run.blocks[0]->x1;
  uint8_t* wr = rows.wr(y) + run.blocks[0]->x1;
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
  const Rows rows;
  const int16_t size = map_size;
  for_groups(board, [&](BLOCK** line, int16_t n) {
    uint64_t burning = 0;
    for (int16_t i = 0; i < n; i++) burning |= uint64_t{line[i]->state == 2} << i;
    for (int16_t k = 0; burning && k < size; k++) {
      for_runs(burning, [&](int first, int length) {
        const Run run{line + first, length};
        spread_row(rows, run, static_cast<int16_t>(run.blocks[0]->y1 + k));
      });
    }
  });

  board->burning = 0;
  for_groups(board, [&](BLOCK** line, int16_t n) {
    uint64_t active = 0, found = 0;
    for (int16_t i = 0; i < n; i++)
      active |= uint64_t{line[i]->state == 2 || line[i]->state == 1} << i;
    for (int16_t k = 0; active && k < size; k++) {
      for_runs(active, [&](int first, int length) {
        const Run run{line + first, length};
        uint64_t run_found = 0;
        burn_row(rows, run, static_cast<int16_t>(run.blocks[0]->y1 + k), &run_found);
        found |= run_found << first;
      });
    }
    for_bits(active, [&](int i) {
      BLOCK* b = line[i];
      if (found >> i & 1) {
        b->state = 2;
        board->burning++;
      } else if (b->state == 2) {
        b->state = 3;
        block_done();
      } else {
        b->state = 0;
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
