// Checking a submitted recording: replayed headless by a program of its own under bounds
// (tavo-records --check-recording, started afresh for each check).
#pragma once

#include <cstdint>
#include <string>

#include "records/bounded.h"
#include "records/server.h"

namespace records {

struct CheckLimits {
  Bounds bounds;                           // the checking program's time and memory
  uint64_t max_ticks = uint64_t(1) << 21;  // timer ticks the run may take (32 hours)
  size_t max_bytes = size_t(1) << 20;      // the recording's size
  std::string program = "/proc/self/exe";  // the tavo-records that checks
};

// The entries the recording made, or why it does not verify.
Verdict verify(const std::string& recording, const CheckLimits& limits);

// What the checking program does: the recording on standard input, the answer on standard
// output. Returns its exit status.
int check_recording(const CheckLimits& limits);

}  // namespace records
