// Reading the largest recording a replay takes (16 MB) of the smallest records, safe points
// that deliver nothing: the time it takes, and the bytes its records take in memory for a
// byte of the text (the counter records_per_text_byte).
#include "record/recording.h"

#include <benchmark/benchmark.h>

#include <string>

#include "record/replay.h"

namespace {

std::string big_recording() {
  std::string text =
      "tavo-recording 1\nprogram " + std::string(host::program_version()) + "\ncard svga " +
      host::hex64(host::card_hash(pc::card_profile(pc::Card::svga))) +
      "\ndos 5.00\nmouse 1\nkbd-intercept 1\nkeyboard-console 0\nfail-alloc 0\nclock 0\nargs\n";
  while (text.size() < host::recording_max_bytes - 64) text += "p 1\n";
  text += "end 0 0000000000000000 0000000000000000\n";
  return text + "sum " + host::hex64(host::hash_of(text.data(), text.size())) + "\n";
}

void BM_ReadLargestRecording(benchmark::State& state) {
  const std::string text = big_recording();
  size_t records = 0;
  for (auto _ : state) {
    std::string error;
    host::RecordingPtr rec = host::read_recording(text, &error);
    if (!rec) {
      state.SkipWithError(error.c_str());
      return;
    }
    records = rec->records.capacity();
    benchmark::DoNotOptimize(rec);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["records_per_text_byte"] = double(records) / double(text.size());
}
BENCHMARK(BM_ReadLargestRecording)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
