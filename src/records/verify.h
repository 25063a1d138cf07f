// Checking a submitted recording: replayed headless by a program of its own under bounds
// (tavo-records-check beside the server).
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "records/bounded.h"
#include "records/server.h"

namespace records {

struct CheckLimits {
  Bounds bounds;                       // the checking program's time and memory
  size_t max_bytes = size_t(1) << 20;  // the recording's size
  std::string program;                 // the checking program; empty: the one beside this
};

// The entries the recording made, or why it does not verify: by a checker started afresh.
Verdict verify(const std::string& recording, const CheckLimits& limits);

// Warm checkers (tavo-records-check --serve): programs of their own, each under the bound
// of memory, each check under the bound of time, each started afresh after
// checks_per_checker checks and whenever it fails (a check that overran kills it), so that
// a check costs no program start. As many checks at once as there are checkers.
class Checkers {
 public:
  Checkers(const CheckLimits& limits, int count);
  ~Checkers();
  Checkers(const Checkers&) = delete;
  Checkers& operator=(const Checkers&) = delete;
  Verdict verify(const std::string& recording);

 private:
  static constexpr int checks_per_checker = 64;
  struct Warm {
    int pid = -1, to = -1, from = -1;
    int checks = 0;  // that it has made
  };
  // The check's outcome; *broken when the checker failed (it is stopped then).
  Outcome ask(Warm* w, const std::string& recording, bool* broken);
  void stop(Warm* w);

  CheckLimits limits_;
  std::mutex lock_;
  std::condition_variable freed_;
  std::vector<Warm> idle_;
};

}  // namespace records
