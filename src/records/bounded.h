// Work that untrusted input may make endless or huge, run in a child process under limits
// of time and memory, so that it can neither hang nor exhaust the server.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace records {

struct Bounds {
  double seconds = 10;                    // of real time; the processor time is bounded too
  size_t memory_bytes = size_t(1) << 30;  // the child's address space
  size_t output_bytes = size_t(1) << 20;  // what it may hand back
};

struct Outcome {
  bool done = false;   // work returned; output is what it returned
  std::string output;  // or, when not done, why not
};

// Runs work in a forked child: what it returns comes back through a pipe. A child that
// overruns the time is killed; one that runs out of memory or throws fails.
Outcome run_bounded(const std::function<std::string()>& work, const Bounds& bounds);

}  // namespace records
