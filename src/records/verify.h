// Checking a submitted recording: replayed headless in a child process under bounds.
#pragma once

#include <cstdint>
#include <string>

#include "records/bounded.h"
#include "records/server.h"

namespace records {

struct CheckLimits {
  Bounds bounds;                           // the child's time and memory
  uint64_t max_ticks = uint64_t(1) << 21;  // timer ticks the run may take (32 hours)
  size_t max_bytes = size_t(1) << 20;      // the recording's size
};

// The entries the recording made, or why it does not verify.
Verdict verify(const std::string& recording, const CheckLimits& limits);

}  // namespace records
