// A whole game left alone on virtual time (speed FAST, board 1234) per video mode, and
// the cost of one scan code from the keyboard intercept to get_key.
#include "game/play.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "game/board.h"
#include "game/clock.h"
#include "game/layout.h"
#include "game/pieces.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "host/headless/headless.h"
#include "input/input.h"
#include "pc/pc.h"

namespace {

std::unique_ptr<host::HeadlessHost> headless;

// The clock, and MENU pressed once the fire is out.
void game_timer(pc::Regs& r) {
  timer(r);
  if (game_board.burning == 0 && game_time_enable == 0 && !pc::input_pending())
    pc::post_scan_code(0x32);  // 'm'
}

void stop() {
  gfx_shutdown();
  input_shutdown();
  freeall();
  pc::teardown();
}

bool start(int16_t mode) {
  host::Script script;
  std::string error;
  host::parse_script("wait 4000000000", &script, &error);  // key waits still see ticks
  host::HeadlessOptions options;
  options.max_ticks = 4000000000;
  headless = std::make_unique<host::HeadlessHost>(script, options);
  pc::boot(pc::Config{}, headless.get());
  if (input_init() != 1 || init_graphics(mode) != 1) return false;
  if (init_board(&title_board, &title_box) != 1 || init_board(&game_board, &game_box) != 1)
    return false;
  if (init_bitmaps(title_board.block_list[0]) != 1) return false;
  pc::dos_set_vector(0x1C, game_timer);
  board = 1234;
  random_board = 0;
  level = 0;
  speed = 2;
  mouse_speed = 40;
  return true;
}

void BM_GameLeftAlone(benchmark::State& state) {
  if (!start(int16_t(state.range(0)))) {
    stop();
    return state.SkipWithError("start-up failed");
  }
  uint64_t ticks = 0;
  int burnt = 0;
  const uint32_t moves = pc::vbe_window_moves();
  for (auto _ : state) {
    const uint64_t before = headless->ticks();
    benchmark::DoNotOptimize(play_game(&game_board));
    ticks += headless->ticks() - before;
    burnt = game_board.count - blocks;
  }
  state.counters["game_ticks"] =
      benchmark::Counter(double(ticks), benchmark::Counter::kAvgIterations);
  state.counters["window_moves"] = benchmark::Counter(double(pc::vbe_window_moves() - moves),
                                                      benchmark::Counter::kAvgIterations);
  state.counters["blocks"] = double(game_board.count);
  state.counters["burnt"] = double(burnt);
  state.counters["map_size"] = double(map_size);
  stop();
}
BENCHMARK(BM_GameLeftAlone)->Arg(0)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_ScanCodeToKey(benchmark::State& state) {
  if (!start(0)) {
    stop();
    return state.SkipWithError("start-up failed");
  }
  for (auto _ : state) {
    pc::post_scan_code(0x1E);
    pc::safe_point();  // delivered here, so get_key takes it without a halt
    benchmark::DoNotOptimize(get_key());
  }
  state.SetItemsProcessed(state.iterations());
  stop();
}
BENCHMARK(BM_ScanCodeToKey);

}  // namespace

BENCHMARK_MAIN();
