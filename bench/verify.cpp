// Verifying a recording as a records server does: the corpus's FAST/EXPERT session (three
// games, two entries, about 24 KB) and its SLOW/BEGINNER game (36 seconds, about 14 KB).
#include "record/verify.h"

#include <benchmark/benchmark.h>

#include <string>

#include "app/game.h"
#include "run/untrusted.h"

namespace {

std::string corpus(const char* name) {
  std::string text, error;
  if (!host::read_untrusted(std::string(TAVO_SOURCE_DIR "/tests/recordings/") + name, "recording",
                            &text, &error))
    return "";
  return text;
}

void verify(benchmark::State& state, const std::string& text, size_t entries) {
  for (auto _ : state) {
    host::Verification v = host::verify_recording(text, {}, game_entry);
    if (!v.verified() || v.entries.size() != entries) {
      state.SkipWithError(("does not verify: " + v.error).c_str());
      return;
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}

void BM_VerifySession(benchmark::State& state) {
  verify(state, corpus("fast_expert.rec"), 2);
}
BENCHMARK(BM_VerifySession)->Unit(benchmark::kMillisecond);

void BM_VerifySlowGame(benchmark::State& state) {
  verify(state, corpus("slow_beginner.rec"), 1);
}
BENCHMARK(BM_VerifySlowGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
