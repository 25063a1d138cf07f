// A whole headless run of the program.
#pragma once

#include "host/options.h"

namespace host {

using Entry = int (*)(int argc, char** argv);

// What a recorder or a player does around a run.
class Session {
 public:
  virtual ~Session() = default;
  virtual void begin() = 0;         // the machine is up, the entry not yet called
  virtual int end(int status) = 0;  // the run ended, the machine not yet down: the status
};

// Boots the machine on host, runs entry, tells the host that it ended and takes the
// machine down; the exit status.
int run_machine(const pc::Config& config, pc::Host* host, Entry entry, int argc, char** argv,
                Session* session = nullptr);

// Reads and checks the script, boots the machine on a headless host, runs entry (recorded
// when options.record is set) and takes the machine down. Returns the exit status: the
// program's own, 3 when the script ended while it waited for a key, 4 past --max-ticks,
// 64 for a script that cannot be read or has a bad command (its line number on stderr).
int run_headless(const Options& options, Entry entry, int argc, char** argv);

}  // namespace host
