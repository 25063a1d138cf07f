// The tavo program's exit statuses besides the game's own (0 and the codes it ends with).
#pragma once

namespace host {

constexpr int exit_cannot_start = 2;    // no display, no such host, or the data dir cannot be used
constexpr int exit_script_ended = 3;    // the script ended while the program waited for a key
constexpr int exit_past_max_ticks = 4;  // virtual time passed --max-ticks
constexpr int exit_usage = 64;          // a bad option, or a script that cannot be read or parsed
constexpr int replay_diverged = 65;     // the run did not do what the recording says
constexpr int replay_refused = 66;      // the recording cannot be read or is for another program
constexpr int record_uncreated = 73;    // --record: the recording file cannot be created
constexpr int record_unwritten = 74;    // --record: the recording could not be written whole

}  // namespace host
