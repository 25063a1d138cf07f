// A whole headless run of the program.
#pragma once

#include "run/options.h"
#include "run/run.h"

namespace host {

// Reads and checks the script, boots the machine on a headless host, runs entry (recorded
// when options.record is set) and takes the machine down. Returns the exit status: the
// program's own, exit_script_ended, exit_past_max_ticks, or exit_usage for a script that
// cannot be read or has a bad command (its line number on stderr); see run/exit.h.
int run_headless(const Options& options, Entry entry, int argc, char** argv);

}  // namespace host
