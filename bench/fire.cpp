// One fire step over a board whose every block burns, and one board build, in the
// 320 x 200 mode and in 1280 x 1024 (4 KB window granularity).
#include "game/fire.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "game/board.h"
#include "game/builder.h"
#include "game/colors.h"
#include "game/layout.h"
#include "game/pieces.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "host/still/still_host.h"
#include "pc/pc.h"

namespace {

int16_t mode_of(uint16_t width, uint16_t height) {
  gfx_init_system();
  for (int16_t n = 0; const GFX_MODE* m = gfx_query_mode(n); n++)
    if (m->width == width && m->height == height) return n;
  return -1;
}

// The game board of a mode, built from board 0 at level 0.
bool start(stillhost::StillHost* host, uint16_t width, uint16_t height) {
  pc::boot(pc::Config{}, host);
  const int16_t mode = mode_of(width, height);
  if (mode < 0 || init_graphics(mode) != 1) return false;
  if (init_board(&game_board, &game_box) != 1) return false;
  if (init_bitmaps(game_board.block_list[0]) != 1) return false;
  board = 0;
  level = 0;
  make_new_board(&game_board);
  gfx_set_palette(show_pal);
  return true;
}

void stop() {
  freeall();
  game_board = GAMEBOARD{};
  title_board = GAMEBOARD{};
  gfx_shutdown();
  pc::teardown();
}

void report(benchmark::State& state, uint32_t moves, int64_t steps) {
  const double square_pixels = double(game_board.count) * map_size * map_size;
  state.counters["blocks"] = game_board.count;
  state.counters["map_size"] = map_size;
  state.counters["window_moves"] = benchmark::Counter(double(moves) / double(steps));
  state.counters["ns_per_pixel"] =
      benchmark::Counter(square_pixels / 1e9, benchmark::Counter::kIsIterationInvariantRate |
                                                  benchmark::Counter::kInvert);
  state.counters["steps_per_s"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}

// The first step after lighting every block: one fire pixel (64) in each square. Only the
// centres change, so putting them back keeps the caches as the step leaves them.
void first_step(benchmark::State& state, uint16_t width, uint16_t height) {
  stillhost::StillHost host;
  if (!start(&host, width, height)) {
    state.SkipWithError("mode not available");
    return;
  }
  for (int16_t n = 0; n < game_board.count; n++) ignite_block(game_board.block_list[n]);
  uint32_t moves = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int16_t n = 0; n < game_board.count; n++) {
      BLOCK* b = game_board.block_list[n];
      gfx_set_pixel((b->x1 + b->x2) / 2, (b->y1 + b->y2) / 2, 64);
      b->state = 2;
    }
    const uint32_t before = pc::vbe_window_moves();
    state.ResumeTiming();
    update_board(&game_board);
    moves += pc::vbe_window_moves() - before;
  }
  report(state, moves, state.iterations());
  stop();
}

// Every step of a board whose blocks were all lit at once, until the last burns out; then
// the board is lit again. Timed per step.
void whole_burn(benchmark::State& state, uint16_t width, uint16_t height) {
  stillhost::StillHost host;
  if (!start(&host, width, height)) {
    state.SkipWithError("mode not available");
    return;
  }
  for (int16_t n = 0; n < game_board.count; n++) ignite_block(game_board.block_list[n]);
  game_board.burning = game_board.count;
  const pc::Screen screen = pc::screen();
  const size_t bytes = size_t{screen.pitch} * screen.height;
  const std::vector<uint8_t> lit(screen.pixels, screen.pixels + bytes);
  uint32_t moves = 0;
  for (auto _ : state) {
    if (game_board.burning == 0) {
      state.PauseTiming();
      std::memcpy(const_cast<uint8_t*>(screen.pixels), lit.data(), bytes);
      for (int16_t n = 0; n < game_board.count; n++) game_board.block_list[n]->state = 2;
      game_board.burning = game_board.count;
      state.ResumeTiming();
    }
    const uint32_t before = pc::vbe_window_moves();
    update_board(&game_board);
    moves += pc::vbe_window_moves() - before;
  }
  report(state, moves, state.iterations());
  stop();
}

void build_board(benchmark::State& state, uint16_t width, uint16_t height) {
  stillhost::StillHost host;
  if (!start(&host, width, height)) {
    state.SkipWithError("mode not available");
    return;
  }
  int16_t number = 0;
  for (auto _ : state) {
    board = number;
    number = static_cast<int16_t>((number + 1) % 10000);
    benchmark::DoNotOptimize(make_new_board(&game_board));
  }
  state.counters["blocks"] = game_board.count;
  stop();
}

// What one window move costs the emulated adapter: the read window between two
// positions, one byte read after each move.
void window_move(benchmark::State& state) {
  stillhost::StillHost host;
  if (!start(&host, 1280, 1024)) {
    state.SkipWithError("mode not available");
    return;
  }
  uint16_t position = 0;
  for (auto _ : state) {
    position ^= 16;
    gfx_set_rd_blk_num(position);
    benchmark::DoNotOptimize(gfx_rd_win_seg[position * 64]);
  }
  stop();
}

BENCHMARK_CAPTURE(first_step, mode0_320x200, 320, 200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(first_step, svga_1280x1024, 1280, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(whole_burn, mode0_320x200, 320, 200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(whole_burn, svga_1280x1024, 1280, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(build_board, mode0_320x200, 320, 200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(build_board, svga_1280x1024, 1280, 1024)->Unit(benchmark::kMicrosecond);
BENCHMARK(window_move)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
