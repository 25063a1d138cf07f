// The recording reader on any text, made to end in its right checksum so that the fuzzer
// gets past it: a refused recording says why; one taken replays on a machine of its own to
// the recorded status or to a departure, nothing else, when it is short enough to replay.
// Each replay is a program of its own, as a process would be: the host may end it at any
// safe point, and the next boot starts every layer afresh.
// The seeds are recordings of this program (their sum lines left out): record them again
// when the format changes, or the fuzzer only ever meets the refusal.
#include "record/replay.h"

#include <string>
#include <vector>

#include "app/game.h"
#include "check.h"
#include "record/recording.h"
#include "support/machine.h"

namespace {

// Safe points and timer ticks that the recording asks the replay to go through, within a
// limit (a recording of a run of days is no damaged one, but takes as long to replay).
bool short_enough(const host::Recording& recording) {
  constexpr uint64_t limit = 100000;
  return recording.safe_points <= limit && recording.ticks <= limit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += "sum " + host::hex64(host::hash_of(text.data(), text.size())) + "\n";

  std::string error;
  host::RecordingPtr recording = host::read_recording(text, &error);
  if (!recording) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  const host::ReplayBounds bounds;
  FUZZ_CHECK(recording->ticks <= bounds.ticks &&
             recording->safe_points <= bounds.ticks * bounds.safe_points_per_tick);
  if (!short_enough(*recording)) return 0;
  { test::Machine machine; }  // into a directory of its own, for the files of the replay
  fuzz::clear_here();
  std::vector<host::GameEnd> games;
  const int status = host::replay(*recording, {}, game_entry, "tavo", &games);
  FUZZ_CHECK(status == recording->status || status == host::replay_diverged);
  return 0;
}
