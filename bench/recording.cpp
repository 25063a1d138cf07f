// Reading the largest recording a replay takes (16 MB) of the smallest records, idle safe
// points each after a read of the clock: the time it takes, and the bytes its records take in
// memory for a byte of the text (the counter records_per_text_byte).
#include "record/recording.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

#include "record/replay.h"

namespace {

// The header of a recording the program made, then records up to the bound (each run of
// idle safe points is one record, so a clock read stands between two).
std::string big_recording() {
  std::ifstream in(TAVO_SOURCE_DIR "/tests/recordings/fast_expert.rec", std::ios::binary);
  std::string text, line;
  while (std::getline(in, line)) {
    text += line + "\n";
    if (line == "args") break;
  }
  if (line != "args") return "";
  while (text.size() < host::recording_max_bytes - 64) text += "t 0\np 1\n";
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
