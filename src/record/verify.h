// Verifying a recording: it is replayed headless in this process, quietly, under caps on
// its size and on the work it asks for, and says which games it played and which
// high-score entries they made. What a records server calls; `tavo --verify` prints it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "record/replay.h"

namespace host {

// What the caps allow by default: a recording as large as a replay reads, 2^21 timer
// ticks (32 hours at 18.2 a second) and 2^24 safe points (a game makes a few per tick).
constexpr uint64_t verify_max_ticks = uint64_t(1) << 21;
constexpr uint64_t verify_max_safe_points = uint64_t(1) << 24;

struct VerifyLimits {
  size_t max_bytes = recording_max_bytes;             // the recording's size
  uint64_t max_ticks = verify_max_ticks;              // timer ticks the run takes, in all
  uint64_t max_safe_points = verify_max_safe_points;  // safe points the run makes, in all
};

struct Verification {
  int status = 0;     // as for a replay: the recorded run's, replay_diverged or replay_refused
  std::string error;  // why it does not verify; empty when it does
  std::vector<GameEnd> games;             // each game the run played
  std::vector<EntryMade> entries;         // each high-score entry it made, in order
  std::vector<std::string> courses;       // for each entry, its game's course (record/identity.h)
  std::vector<std::string> game_courses;  // for each game, its course
  bool verified() const { return error.empty(); }
};

// Replays text with entry (the game, its hooks set: app/game.h's game_entry) and checks
// it to its last record. Writes nothing: no output, no snapshots, no files. The machine is
// one per process, so verifications run one at a time.
Verification verify_recording(const std::string& text, const VerifyLimits& limits, Entry entry);

// What the app calls for --verify=FILE, within the bounds of a replay: each game's line and
// each entry's line on stdout, or the reason on stderr; the status of the replay.
int verify_file(const Options& options, Entry entry);

}  // namespace host
