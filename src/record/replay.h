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

#include "run/exit.h"
#include "run/options.h"
#include "run/run.h"

namespace host {

// One game of the run, as the app reports it where the game ends.
struct GameEnd {
  int32_t result;  // what play_game returned: the score, 0 for a game abandoned
  int32_t score;
  int16_t blocks, seconds, board, level, speed;
};
// One high-score entry that a game made, as the shell wrote it to its table.
struct EntryMade {
  std::string name;  // the 10 characters stored, trailing spaces and all
  int32_t score = 0;
  int16_t blocks = 0, seconds = 0, board = 0;
  int16_t cols = 0, rows = 0;    // the board's size: the score file it went to
  int16_t speed = 0, level = 0;  // the game's values: 0 to 2 each, the table it went to
};
// The game's words for a speed and a level, in lower case ("slow", "beginner"); "?" for a
// value the game does not have.
const char* speed_word(int16_t speed);
const char* level_word(int16_t level);

// Pass a game's end, and a snapshot that a host took, to the recording in progress (a
// replay checks the game and takes the snapshots itself).
void note_game_end(const GameEnd& game);
void note_snapshot(const std::string& file);
// An entry as it went into its table.
struct EntryNote {
  EntryMade entry;
  EntryMade dropped;             // the old rank 9, which fell off the table
  std::vector<EntryMade> table;  // the nine entries now, best first
};
// Pass a high-score entry to the recording in progress: the recorder hands the recording
// of the run up to the entry to its keeper, a replay stops where its recording ends with
// the entry.
void note_entry(const EntryNote& note);

// Where a recorder with a keeper hands each game's recording besides, when set: the whole
// recording ending at the game's end (a replay of it stops there, with status 0).
extern void (*game_recording_hook)(const GameEnd& game, const std::string& recording);

// Where a recorder hands each entry's recording (a whole recording ending at the entry).
using EntryKeeper = void (*)(const EntryNote& note, const std::string& recording);

// Runs entry on host as run_machine does, writing the recording of the run to out.
// With a keeper, each high-score entry's recording goes to it.
int record_run(const pc::Config& config, pc::Host* host, std::ostream& out, Entry entry, int argc,
               char** argv, EntryKeeper keeper = nullptr);

// For a host that keeps the run in progress to bring it back: the run being recorded so
// far, as a whole recording that ends here; false while the run holds a file open (a kept
// point is never inside a hold) or when nothing is recorded whole.
bool run_so_far(std::string* recording);
// Whether a file that the run wrote was closed since the last call (a score file written).
bool run_wrote();

// Brings back a run from a recording of it so far (run_so_far's): replays it at once,
// showing and writing nothing, to its end, then goes on from there on host, live and
// recorded, calling live() once first. out gets one whole recording of the run: the
// recording so far and its continuation. A recording that does not replay to its end
// (refused, or departing) ends it before anything goes live, with replay_refused or
// replay_diverged and the reason in *error.
int resume_run(const std::string& so_far, pc::Host* host, std::ostream& out, Entry entry,
               const char* argv0, EntryKeeper keeper, void (*live)(), std::string* error);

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
  // Quiet: the run's output goes to the view only, no snapshot is taken, and where the run
  // departs from the recording is said in *departure instead of on stderr.
  std::string* departure = nullptr;
  View snapshot_view = View::normal;  // the colours of the snapshots taken again
};
// Replays the run on a machine set up as recorded. Returns the recorded run's status, or
// replay_diverged with the moment named on stderr. *games: each game of the run; *entries
// (when not null) each high-score entry it made.
int replay(const Recording& recording, const ReplayOptions& options, Entry entry, const char* argv0,
           std::vector<GameEnd>* games, std::vector<EntryMade>* entries = nullptr);

// One line for a game: "game N: score S, blocks B, seconds T, board NNNN".
std::string game_line(int number, const GameEnd& game);
// One line for an entry: 'entry N: "NAME      ", score S, blocks B, seconds T, board NNNN,
// 16x13 slow beginner'.
std::string entry_line(int number, const EntryMade& entry);

}  // namespace host
