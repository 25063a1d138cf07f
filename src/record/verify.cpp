// Verifying a recording: a quiet replay under caps.
#include "record/verify.h"

#include <cstdio>

#include "record/identity.h"
#include "record/recording.h"
#include "run/untrusted.h"

namespace host {

Verification verify_recording(const std::string& text, const VerifyLimits& limits, Entry entry) {
  Verification v;
  v.status = replay_refused;
  if (text.size() > limits.max_bytes) {
    v.error = "not a recording: it is larger than " + std::to_string(limits.max_bytes) + " bytes";
    return v;
  }
  // The reader counts the ticks and safe points as it goes and stops at the first record
  // past them: it bounds the safe points per tick, these caps them in all.
  ReplayBounds bounds;
  bounds.ticks = limits.max_ticks;
  bounds.safe_points_per_tick =
      limits.max_ticks ? limits.max_safe_points / limits.max_ticks + 1 : 0;
  RecordingPtr rec = read_recording(text, &v.error, bounds);
  if (!rec) return v;
  if (rec->safe_points > limits.max_safe_points) {
    v.error = "the recording is refused: the run passes " + std::to_string(limits.max_safe_points) +
              " safe points";
    return v;
  }
  ReplayOptions options;
  options.departure = &v.error;
  keep_courses(true);
  v.status = replay(*rec, options, entry, "tavo", &v.games, &v.entries);
  v.courses = entry_courses();
  v.game_courses = game_courses();
  keep_courses(false);
  if (v.status == replay_diverged && v.error.empty()) v.error = "the replay departs from it";
  return v;
}

int verify_file(const Options& options, Entry entry) {
  std::string text, error;
  if (!read_untrusted(options.verify, "recording", &text, &error)) {
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return replay_refused;
  }
  // The bounds of a replay (--replay-max-ticks).
  VerifyLimits limits;
  limits.max_ticks = options.replay_bounds.ticks;
  limits.max_safe_points = options.replay_bounds.ticks * options.replay_bounds.safe_points_per_tick;
  Verification v = verify_recording(text, limits, entry);
  if (!v.verified()) {
    std::fprintf(stderr, "tavo: %s: %s\n", terminal_text(options.verify).c_str(), v.error.c_str());
    return v.status;
  }
  for (size_t i = 0; i < v.games.size(); ++i)
    std::printf("%s\n", game_line(int(i) + 1, v.games[i]).c_str());
  for (size_t i = 0; i < v.entries.size(); ++i)
    std::printf("%s\n", entry_line(int(i) + 1, v.entries[i]).c_str());
  std::fflush(stdout);
  return v.status;
}

}  // namespace host
