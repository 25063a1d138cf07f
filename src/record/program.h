// What the app calls to run the program on a host: recorded, or replayed.
#pragma once

#include "pc/pc.h"
#include "run/options.h"
#include "run/run.h"

namespace host {

// What the app calls: the run of options (on host), recorded when options.record is set.
int run_program(const Options& options, pc::Host* host, Entry entry, int argc, char** argv);
// Replays options.replay, shown on view if not null; each game's line on stdout.
int replay_file(const Options& options, pc::Host* view, Entry entry, const char* argv0);

}  // namespace host
