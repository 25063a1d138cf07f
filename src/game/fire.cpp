#include "game/fire.h"

#include <cstring>

#include "game/board.h"
#include "game/clock.h"
#include "game/colors.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "shell/layout.h"

static inline void show_rd(uint16_t pos) {
  if (gfx_rd_blk_num != pos) gfx_set_rd_blk_num(pos);
}

static inline void show_wr(uint16_t pos) {
  if (gfx_wr_blk_num != pos) gfx_set_wr_blk_num(pos);
}

// Row y, columns x - 1 to x + 1 (or only the two sides), through ignite.
static inline void ignite_row(int16_t y, int16_t x, bool middle) {
  show_rd(gfx_block_list[y]);
  show_wr(gfx_block_list[y]);
  const uint16_t off = static_cast<uint16_t>(gfx_offset_list[y] + x);
  const uint8_t* rd = gfx_rd_win_seg + off;
  uint8_t* wr = gfx_wr_win_seg + off;
  wr[-1] = ignite[rd[-1]];
  if (middle) wr[0] = ignite[rd[0]];
  wr[1] = ignite[rd[1]];
}

static inline void touch(BLOCK* b) {
  if (b && b->state == 0) b->state = 1;
}

// Every front pixel (65) of a burning block sets its eight neighbours on fire.
static void spread(BLOCK* b) {
  const int16_t size = map_size;
  for (int16_t y = b->y1; y < b->y1 + size; y++) {
    show_rd(gfx_block_list[y]);
    const uint8_t* row = gfx_rd_win_seg + gfx_offset_list[y] + b->x1;
    const uint8_t* end = row + size;
    for (const uint8_t* p = row; p < end; p++) {
      p = static_cast<const uint8_t*>(std::memchr(p, 65, static_cast<size_t>(end - p)));
      if (!p) break;
      const int16_t x = static_cast<int16_t>(b->x1 + (p - row));
      ignite_row(y, x, false);
      ignite_row(static_cast<int16_t>(y - 1), x, true);
      ignite_row(static_cast<int16_t>(y + 1), x, true);
      show_rd(gfx_block_list[y]);
      if (x == b->x1) touch(b->left);
      if (x == b->x2) touch(b->right);
      if (y == b->y1) touch(b->up);
      if (y == b->y2) touch(b->down);
    }
  }
}

// Pixels above 63 (fire) among the 8 bytes at p: bit 7 of each such byte.
static inline uint64_t fire_bytes(const uint8_t* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return (word | (word << 1)) & 0x8080808080808080ull;  // bit 6 or bit 7 set
}

// Passes the bytes flagged in hot (from offset i of the row) through burn.
static inline void burn_bytes(const uint8_t* rd, uint8_t* wr, int16_t i, uint64_t hot) {
  while (hot) {
    const int j = i + (__builtin_ctzll(hot) >> 3);
    wr[j] = burn[rd[j]];
    hot &= hot - 1;
  }
}

// Advances every pixel above 63 of the square through burn; true if there was one.
static bool burn_square(const BLOCK* b) {
  const int16_t size = map_size;
  bool found = false;
  for (int16_t y = b->y1; y < b->y1 + size; y++) {
    show_rd(gfx_block_list[y]);
    show_wr(gfx_block_list[y]);
    const uint16_t off = static_cast<uint16_t>(gfx_offset_list[y] + b->x1);
    const uint8_t* rd = gfx_rd_win_seg + off;
    uint8_t* wr = gfx_wr_win_seg + off;
    int16_t i = 0;
    for (; i + 8 <= size; i += 8) {
      const uint64_t hot = fire_bytes(rd + i);
      if (!hot) continue;
      burn_bytes(rd, wr, i, hot);
      found = true;
    }
    if (i == size) continue;
    if (size >= 8) {
      // The last 8 bytes of the row, without those already done.
      const int16_t start = static_cast<int16_t>(size - 8);
      const uint64_t hot = fire_bytes(rd + start) >> (8 * (i - start));
      if (!hot) continue;
      burn_bytes(rd, wr, i, hot);
      found = true;
    } else {
      for (; i < size; i++) {
        const uint8_t v = rd[i];
        if (v > 63) {
          wr[i] = burn[v];
          found = true;
        }
      }
    }
  }
  return found;
}

void update_board(GAMEBOARD* board) {
  BLOCK** blocks_of = board->block_list;
  const int16_t count = board->count;
  for (int16_t n = 0; n < count; n++) {
    if (blocks_of[n]->state == 2) spread(blocks_of[n]);
  }
  board->burning = 0;
  for (int16_t n = 0; n < count; n++) {
    BLOCK* b = blocks_of[n];
    if (b->state != 2 && b->state != 1) continue;
    if (burn_square(b)) {
      b->state = 2;
      board->burning++;
    } else if (b->state == 2) {
      b->state = 3;
      block_done();
    } else {
      b->state = 0;
    }
  }
}

void block_done() {
  if (blocks <= 0) return;
  // 32-bit score; the per-second quotient is a 16-bit division.
  const int16_t per_second = static_cast<int16_t>(25000 / game_board.count);
  score = score + int32_t{100000} / blocks;
  score = score + int32_t{game_seconds} * per_second;
  blocks = static_cast<int16_t>(blocks - 1);
}
