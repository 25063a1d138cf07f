// The recordings of the high-score entries, kept beside the score files: one file for each
// entry, the recording of the run up to it, named after the entry; it goes when the entry
// falls off its table.
#pragma once

#include <string>

#include "record/replay.h"

namespace host {

// "TAVOrrcc-SPEED-LEVEL-SCORE-BOARD-HASH.rec": the entry's score file, its table, its score
// and board, and a hash of all it holds (name, score, blocks, seconds, board). Equal
// entries share their recording.
std::string kept_name(const EntryMade& entry);

// Keeps the recording of note's entry as a file of the current directory through the
// machine's platform, which makes it appear only whole, and removes the recordings of its
// table whose entries the table no longer holds (the dropped entry's, and what copies
// killed on the way left), all under the score file's hold. False when it could not be
// kept: that is told on stderr and the game goes on.
bool keep_recording(const EntryNote& note, const std::string& recording);
// Writes text as a new file name of the current directory through the machine's platform:
// the file takes its name only at its close, and only when every write succeeded.
bool write_whole(const std::string& name, const std::string& text);

// keep_recording as an EntryKeeper.
void keep_in_files(const EntryNote& note, const std::string& recording);

// Where each entry's recording goes besides, when set: a records server (--records-server).
extern void (*entry_recording_hook)(const std::string& recording);

}  // namespace host
