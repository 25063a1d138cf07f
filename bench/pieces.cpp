// Drawing the game board from its pictures in the 1024x768 mode of the default card (rows
// in 12 window positions): blocks per second and window moves (4F05h calls) per board.
#include "game/pieces.h"

#include <benchmark/benchmark.h>

#include <cstring>

#include "game/board.h"
#include "game/colors.h"
#include "game/layout.h"
#include "gfx/gfx.h"
#include "host/still/still_host.h"
#include "pc/pc.h"

namespace {

stillhost::StillHost host;

// A fresh machine with the screen laid out, both boards and the pictures built.
bool start() {
  gfx_shutdown();
  pc::teardown();
  std::memset(map_tbl, 0, sizeof map_tbl);
  game_board = {};
  title_board = {};
  pc::boot(pc::Config{}, &host);
  if (init_graphics(4) != 1 || gfx_mode.width != 1024) return false;
  if (init_board(&title_board, &title_box) != 1 || init_board(&game_board, &game_box) != 1)
    return false;
  if (init_bitmaps(title_board.block_list[0]) != 1) return false;
  for (int n = 0; n < game_board.count; ++n) game_board.block_list[n]->kind = n % 16;
  return true;
}

void BM_DrawBoard(benchmark::State& state) {
  if (!start()) return state.SkipWithError("no 1024x768 layout");
  const uint32_t first = pc::vbe_window_moves();
  for (auto _ : state) draw_board(&game_board);
  state.counters["window_moves"] = benchmark::Counter(double(pc::vbe_window_moves() - first),
                                                      benchmark::Counter::kAvgIterations);
  state.counters["blocks"] = game_board.count;
  state.SetItemsProcessed(state.iterations() * game_board.count);
}
BENCHMARK(BM_DrawBoard);

// Turning one piece as the play loop does: redraw from its picture, highlight again.
void BM_TurnBlock(benchmark::State& state) {
  if (!start()) return state.SkipWithError("no 1024x768 layout");
  BLOCK* b = game_board.block_list[game_board.count / 2];
  for (auto _ : state) {
    b->kind = ((b->kind << 1) | (b->kind >> 3)) & 15;
    draw_block(b);
    rmw_block(b, highlight);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TurnBlock);

}  // namespace

BENCHMARK_MAIN();
