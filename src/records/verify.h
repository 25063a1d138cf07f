// Checking a submitted recording: replayed headless by a program of its own under bounds
// (tavo-records-check beside the server, started afresh for each check).
#pragma once

#include <string>

#include "records/bounded.h"
#include "records/server.h"

namespace records {

struct CheckLimits {
  Bounds bounds;                       // the checking program's time and memory
  size_t max_bytes = size_t(1) << 20;  // the recording's size
  std::string program;                 // the checking program; empty: the one beside this
};

// The entries the recording made, or why it does not verify.
Verdict verify(const std::string& recording, const CheckLimits& limits);

}  // namespace records
