// A run on the board of the day (--daily): its recording, which holds every game of the
// run, kept beside the score files and handed on to a records server when it holds a game
// of the day's board played to its end, whether or not that game made an entry.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// How many games of the recording were played to their end on board.
int finished_games_on(const std::string& recording, int16_t board);

// "daily-YYYY-MM-DD-HASH.rec": the day's kept run, HASH of its bytes.
std::string daily_kept_name(int64_t day, const std::string& recording);

// When the recording holds a finished game on day's board: keeps it under
// daily_kept_name in the current directory through the machine's platform (told on
// stderr when it cannot) and hands it to daily_recording_hook. False when it holds none.
bool keep_daily_run(const std::string& recording, int64_t day);

// Where a records server takes the games of day: "/api/daily/YYYY-MM-DD", with
// "?name=NAME" (percent-encoded) when name is not empty.
std::string daily_path(int64_t day, const std::string& name);

// Where such a run's recording goes besides, when set: a records server.
extern void (*daily_recording_hook)(const std::string& recording, int64_t day);

}  // namespace host
