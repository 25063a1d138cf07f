// Drawing speed over a 1024x768 mode with 4 KB window granularity: pixels per second and
// window moves (4F05h calls) per call.
#include "gfx/gfx.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "host/still/still_host.h"
#include "pc/pc.h"

namespace {

stillhost::StillHost host;

// Boots the default card and switches to its 1024x768 mode (number 4).
bool start() {
  gfx_shutdown();
  pc::teardown();
  pc::boot(pc::Config{}, &host);
  if (gfx_init_system() != 1) return false;
  GFX_MODE* m = gfx_use_mode(4);
  return m && m->width == 1024 && m->height == 768;
}

// Counts the window moves of the timed loop; calls: drawing calls per iteration.
struct Moves {
  benchmark::State& state;
  double calls = 1;
  uint32_t first = pc::vbe_window_moves();
  ~Moves() {
    state.counters["window_moves"] = benchmark::Counter(
        double(pc::vbe_window_moves() - first) / calls, benchmark::Counter::kAvgIterations);
  }
};

// Rectangles: the whole screen, and a 64x64 square across the window boundary at row 64.
void rect_args(benchmark::internal::Benchmark* b) {
  b->Args({0, 1023, 0, 767})->Args({480, 543, 32, 95});
}

void BM_SetBlock(benchmark::State& state) {
  if (!start()) return state.SkipWithError("no 1024x768 mode");
  const auto x1 = int16_t(state.range(0)), x2 = int16_t(state.range(1));
  const auto y1 = int16_t(state.range(2)), y2 = int16_t(state.range(3));
  uint8_t color = 0;
  {
    Moves moves{state};
    for (auto _ : state) gfx_set_block(x1, x2, y1, y2, color++);
  }
  state.SetItemsProcessed(state.iterations() * (x2 - x1 + 1) * (y2 - y1 + 1));
}
BENCHMARK(BM_SetBlock)->Apply(rect_args);

void BM_RmwBlock(benchmark::State& state) {
  if (!start()) return state.SkipWithError("no 1024x768 mode");
  const auto x1 = int16_t(state.range(0)), x2 = int16_t(state.range(1));
  const auto y1 = int16_t(state.range(2)), y2 = int16_t(state.range(3));
  RMW_TABLE table;
  for (int v = 0; v < 256; v++) table[v] = uint8_t(v * 5 + 1);
  {
    Moves moves{state};
    for (auto _ : state) gfx_rmw_block(x1, x2, y1, y2, table);
  }
  state.SetItemsProcessed(state.iterations() * (x2 - x1 + 1) * (y2 - y1 + 1));
}
BENCHMARK(BM_RmwBlock)->Apply(rect_args);

struct Line {
  int16_t x1, y1, x2, y2;
};

void run_lines(benchmark::State& state, const std::vector<Line>& lines) {
  if (!start()) return state.SkipWithError("no 1024x768 mode");
  int64_t pixels = 0;
  for (const Line& l : lines) pixels += std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) + 1;
  uint8_t color = 0;
  {
    Moves moves{state, double(lines.size())};
    for (auto _ : state) {
      for (const Line& l : lines) gfx_set_line(l.x1, l.y1, l.x2, l.y2, color);
      color++;
    }
  }
  state.SetItemsProcessed(state.iterations() * pixels);
  state.counters["lines"] = double(lines.size());
}

// A fan of lines from the centre to points all round the screen's edge.
void BM_SetLine(benchmark::State& state) {
  std::vector<Line> lines;
  for (int16_t x = 0; x < 1024; x += 32)
    lines.push_back({512, 384, x, 0}), lines.push_back({512, 384, x, 767});
  for (int16_t y = 0; y < 768; y += 32)
    lines.push_back({512, 384, 0, y}), lines.push_back({512, 384, 1023, y});
  run_lines(state, lines);
}
BENCHMARK(BM_SetLine);

// Lines within rows 0-63, all shown by one window position: the walk without window moves.
void BM_SetLineOneWindow(benchmark::State& state) {
  std::vector<Line> lines;
  for (int16_t x = 0; x < 1024; x += 16)
    lines.push_back({512, 0, x, 63}), lines.push_back({x, 0, 1023, 63});
  run_lines(state, lines);
}
BENCHMARK(BM_SetLineOneWindow);

}  // namespace

BENCHMARK_MAIN();
