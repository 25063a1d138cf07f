// Recordings of whole runs, and their replay on any host (the format: docs/replay.md).
//
// A Recorder stands between the machine and the host that really runs it: it passes
// everything through and writes down what the machine takes from outside (through the
// journal of pc/journal.h and the host calls). A Player stands in for the host: it gives
// the machine that again from a recording, checks what the run does against the checks in
// it, and shows the picture on a host of its own if it has one (the window), whose input
// it ignores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "host/exit.h"
#include "host/options.h"
#include "host/run.h"

namespace host {

// One game of the run, as the app reports it where the game ends.
struct GameEnd {
  int32_t result;  // what play_game returned: the score, 0 for a game abandoned
  int32_t score;
  int16_t blocks, seconds, board, level, speed;
};
// Pass a game's end, and a snapshot that a host took, to the recording in progress (a
// replay checks the game and takes the snapshots itself).
void note_game_end(const GameEnd& game);
void note_snapshot(const std::string& file);

// Runs entry on host as run_machine does, writing the recording of the run to out.
int record_run(const pc::Config& config, pc::Host* host, std::ostream& out, Entry entry, int argc,
               char** argv);

// The largest recording that a replay reads.
constexpr size_t recording_max_bytes = untrusted_max_bytes;

// A recording read and checked, ready to replay.
struct Recording;
struct RecordingDeleter {
  void operator()(Recording* r) const;
};
using RecordingPtr = std::unique_ptr<Recording, RecordingDeleter>;
// Null with the reason in *error when the text is no recording this program can replay,
// or one past the bounds (the line that passes them named).
RecordingPtr read_recording(const std::string& text, std::string* error,
                            const ReplayBounds& bounds = {});

struct ReplayOptions {
  pc::Host* view = nullptr;  // shows the run (its input is ignored); null: none, at once
  int speed = 1;             // with a view: times the recorded pace; 0 as fast as it goes
};
// Replays the run on a machine set up as recorded. Returns the recorded run's status, or
// replay_diverged with the moment named on stderr. *games: each game of the run.
int replay(const Recording& recording, const ReplayOptions& options, Entry entry, const char* argv0,
           std::vector<GameEnd>* games);

// One line for a game: "game N: score S, blocks B, seconds T, board NNNN".
std::string game_line(int number, const GameEnd& game);

// What the app calls: the run of options (on host), recorded when options.record is set.
int run_program(const Options& options, pc::Host* host, Entry entry, int argc, char** argv);
// Replays options.replay, shown on view if not null; each game's line on stdout.
int replay_file(const Options& options, pc::Host* view, Entry entry, const char* argv0);

}  // namespace host
