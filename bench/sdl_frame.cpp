// The cost of presenting frames in the window host, on whatever display SDL opens
// (scripts/measure-window.sh runs it under a virtual X server). The window is opened at
// scale 1: 320x240 for mode 0, 1365x1024 for 1280x1024.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "host/sdl/sdl_host.h"

namespace {

std::unique_ptr<sdlhost::SdlHost> window;

// Fills video memory through the write window, 4 KB granules, 64 KB at a time.
void fill(uint32_t bytes, uint8_t seed) {
  for (uint32_t at = 0; at < bytes; at += 0x10000) {
    pc::vbe_set_window(1, uint16_t(at / 4096));
    uint8_t* win = pc::real_ptr(0xB000, 0);
    for (uint32_t i = 0; i < 0x10000 && at + i < bytes; ++i) win[i] = uint8_t(seed + (at + i) / 7);
  }
}

void set_palette(uint8_t shift) {
  pc::outp(0x3C8, 0);
  for (int i = 0; i < 768; ++i) pc::outp(0x3C9, uint8_t((i + shift) & 63));
}

// Mode 0 is the standard 320x200 mode; other numbers are VESA modes.
void enter(uint16_t mode) {
  if (mode == 0) {
    pc::bios_set_mode(0x13);
  } else {
    pc::vbe_set_mode(mode);
  }
  pc::Screen s = pc::screen();
  if (mode == 0) {
    std::memset(pc::real_ptr(0xA000, 0), 7, 64000);
  } else {
    fill(uint32_t(s.pitch) * s.height, 0);
  }
  set_palette(0);
  window->present_now();
}

// Every pixel and colour new: the DAC changes, so the whole picture is converted.
void BM_WholeFrame(benchmark::State& state) {
  enter(uint16_t(state.range(0)));
  uint8_t shift = 0;
  for (auto _ : state) {
    set_palette(++shift);
    window->present_now();
  }
  pc::Screen s = pc::screen();
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height));
}

// One fire step's worth of change: a few dozen rows of a board.
void BM_FireStepFrame(benchmark::State& state) {
  enter(uint16_t(state.range(0)));
  pc::Screen s = pc::screen();
  uint8_t v = 0;
  for (auto _ : state) {
    state.PauseTiming();  // window moves of the emulated adapter are not the host's cost
    ++v;
    for (int y = 100; y < 140; ++y) {
      uint32_t at = uint32_t(y) * s.pitch + 10;
      if (state.range(0) == 0) {
        pc::real_ptr(0xA000, 0)[at] = v;
      } else {
        pc::vbe_set_window(1, uint16_t(at / 4096));
        pc::real_ptr(0xB000, 0)[at % 4096] = v;
      }
    }
    state.ResumeTiming();
    window->present_now();
  }
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height));
}

// A present at a safe point when nothing changed.
void BM_Unchanged(benchmark::State& state) {
  enter(uint16_t(state.range(0)));
  for (auto _ : state) window->present_now();
  pc::Screen s = pc::screen();
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height));
}

BENCHMARK(BM_WholeFrame)->Arg(0)->Arg(0x107)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FireStepFrame)->Arg(0)->Arg(0x107)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Unchanged)->Arg(0)->Arg(0x107)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  sdlhost::Options options;
  options.scale = 1;
  window = sdlhost::SdlHost::open(options, &error);
  if (!window) {
    std::fprintf(stderr, "bench_sdl_frame: no display (%s)\n", error.c_str());
    return 0;
  }
  pc::boot(pc::Config{}, window.get());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  pc::teardown();
  window.reset();
  return 0;
}
