// Verifying a recording: a quiet replay under caps.
#include "host/verify.h"

#include <cstdio>

#include "host/recording.h"

namespace host {
namespace {

// a + b * c, held at cap when it would pass it.
uint64_t add_capped(uint64_t a, uint64_t b, uint64_t c, uint64_t cap) {
  if (a >= cap) return cap;
  // Divides because b * c could overflow: for a = 10, c = 4, cap = 25, 15 / 4 is 3, so b = 3 gives
  // 22 and b = 5 gives the cap.
  if (c != 0 && b > (cap - a) / c) return cap;
  return a + b * c;
}

}  // namespace

// A single record may ask for billions of safe points or ticks.
std::string beyond_limits(const Recording& rec, const VerifyLimits& limits) {
  // Totals stick at the largest value; if they wrapped round, a huge request could look small and
  // pass the limits.
  const uint64_t cap = UINT64_MAX;
  uint64_t safe_points = 0, ticks = 0;
  for (const Record& r : rec.records) {
    if (r.kind == Record::idle) {
      safe_points = add_capped(safe_points, r.a, 1, cap);
    } else if (r.kind == Record::ticks) {
      // Each of the r.a rounds counts r.b + 1 safe points and r.c ticks: a = 3, b = 4, c = 2 adds
      // 15 safe points and 6 ticks.
      safe_points = add_capped(safe_points, r.a, add_capped(r.b, 1, 1, cap), cap);
      ticks = add_capped(ticks, r.a, r.c, cap);
    } else if (r.kind == Record::input) {
      safe_points = add_capped(safe_points, 1, 1, cap);
      ticks = add_capped(ticks, r.a, 1, cap);
    }
  }
  // A total equal to its limit still passes; when both are exceeded, the ticks are reported.
  if (ticks > limits.max_ticks)
    return "the recording asks for more than " + std::to_string(limits.max_ticks) + " timer ticks";
  if (safe_points > limits.max_safe_points)
    return "the recording asks for more than " + std::to_string(limits.max_safe_points) +
           " safe points";
  return "";
}

Verification verify_recording(const std::string& text, const VerifyLimits& limits, Entry entry) {
  Verification v;
  // Stands until replay() gives its own status, so each early return below is a refusal with its
  // reason in error.
  v.status = replay_refused;
  // The size is checked before parsing and the totals before replaying, so that a recording beyond
  // the limits is turned down before the costlier step.
  if (text.size() > limits.max_bytes) {
    v.error = "not a recording: it is larger than " + std::to_string(limits.max_bytes) + " bytes";
    return v;
  }
  RecordingPtr rec = read_recording(text, &v.error);
  if (!rec) return v;
  v.error = beyond_limits(*rec, limits);
  if (!v.error.empty()) return v;
  ReplayOptions options;
  options.departure = &v.error;
  v.status = replay(*rec, options, entry, "tavo", &v.games, &v.entries);
  // A reason already written through options.departure is kept; this general one only fills a gap.
  if (v.status == replay_diverged && v.error.empty()) v.error = "the replay departs from it";
  return v;
}

int verify_file(const Options& options, Entry entry) {
  std::string text, error;
  if (!read_recording_file(options.verify, &text, &error)) {
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return replay_refused;
  }
  Verification v = verify_recording(text, VerifyLimits{}, entry);
  // Without verification nothing goes to standard output, and the status becomes the caller's
  // result.
  if (!v.verified()) {
    std::fprintf(stderr, "tavo: %s: %s\n", options.verify.c_str(), v.error.c_str());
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
