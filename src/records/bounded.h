// Work that untrusted input may make endless or huge, run in a program of its own under
// limits of time and memory, so that it can neither hang nor exhaust the server. The
// program is started afresh (fork and exec): a child that only forked would inherit the
// locks that the server's other threads held at that moment.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace records {

struct Bounds {
  double seconds = 10;                    // of real time; the processor time is bounded too
  size_t memory_bytes = size_t(1) << 30;  // the program's address space
  size_t output_bytes = size_t(1) << 20;  // what it may hand back
};

struct Outcome {
  bool done = false;   // the program ended with status 0; output is what it wrote
  std::string output;  // or, when not done, why not
};

// Runs argv (argv[0] a path) with input on its standard input; what it writes to standard
// output comes back. A program that overruns the time is killed. One that ends otherwise
// than with status 0 fails, with its first line of output as the reason when it wrote one.
Outcome run_bounded(const std::vector<std::string>& argv, const std::string& input,
                    const Bounds& bounds);

// Starts argv (argv[0] a path) under the bound of memory and, with bound_cpu, of processor
// time, with a pipe to its standard input (*to_child) and one from its standard output
// (*from_child), both closed on exec. Its pid, or -1 with the reason in *why.
pid_t start_bounded(char* const* argv, const Bounds& bounds, bool bound_cpu, int* to_child,
                    int* from_child, std::string* why);

}  // namespace records
