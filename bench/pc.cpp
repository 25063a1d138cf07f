// The emulated PC's costs that the layers above pay: moving a window (4F05h),
// a safe point with nothing due, one timer tick delivered through a halt, and a DAC burst.
#include "pc/pc.h"

#include <benchmark/benchmark.h>

#include "host/headless/headless.h"

namespace {

struct Booted {
  explicit Booted(uint64_t max_ticks = ~0ull) : host({}, {max_ticks, 0}) { pc::boot({}, &host); }
  ~Booted() { pc::teardown(); }
  host::HeadlessHost host;
};

void BM_WindowMove(benchmark::State& state) {
  Booted m;
  pc::vbe_set_mode(0x105);
  uint16_t p = 0;
  for (auto _ : state) {
    pc::vbe_set_window(1, p);
    if (state.range(0))
      pc::real_ptr(0xB000, 0)[0] = uint8_t(p);  // touch the window where it now is
    p = uint16_t((p + 16) % 192);
  }
}
BENCHMARK(BM_WindowMove)->Arg(0)->Arg(1);

void BM_SafePoint(benchmark::State& state) {
  Booted m;
  for (auto _ : state) pc::safe_point();
}
BENCHMARK(BM_SafePoint);

int ticks = 0;
void count_tick(pc::Regs&) {
  ++ticks;
}

void BM_HaltOneTick(benchmark::State& state) {
  Booted m;
  pc::dos_set_vector(0x1C, count_tick);
  for (auto _ : state) pc::halt();
  benchmark::DoNotOptimize(ticks);
}
BENCHMARK(BM_HaltOneTick);

void BM_DacBurst(benchmark::State& state) {
  Booted m;
  for (auto _ : state) {
    pc::outp(0x3C8, 0);
    for (int i = 0; i < 768; ++i) pc::outp(0x3C9, uint8_t(i));
  }
}
BENCHMARK(BM_DacBurst);

}  // namespace

BENCHMARK_MAIN();
