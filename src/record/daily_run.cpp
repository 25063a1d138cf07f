/*
 * Decides whether a run counts for the board of the day by scanning its recording for finished
 * games, then writes it to a file and passes it to the hook. A failed write is reported but does
 * not stop the hook, and the run still counts as kept.
 */
#include "record/daily_run.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "record/kept.h"
#include "record/recording.h"
#include "run/daily.h"

namespace host {

// Each game's end is a line "g RESULT SCORE BLOCKS SECONDS BOARD LEVEL SPEED HASH"; a
// result of 0 is a game given up.
int finished_games_on(const std::string& recording, int16_t board) {
  std::istringstream in(recording);
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    long result, score, blocks, seconds, game_board;
    // "g 1 500 30 60 7" counts for board 7; with a result of 0 it does not. Fields after the board
    // are not looked at.
    if (line.rfind("g ", 0) == 0 &&
        std::sscanf(line.c_str(), "g %ld %ld %ld %ld %ld", &result, &score, &blocks, &seconds,
                    &game_board) == 5 &&
        result > 0 && game_board == board)
      ++count;
  }
  return count;
}

std::string daily_kept_name(int64_t day, const std::string& recording) {
  return "daily-" + date_text(day) + "-" + hex64(hash_of(recording.data(), recording.size())) +
         ".rec";
}

bool keep_daily_run(const std::string& recording, int64_t day) {
  if (finished_games_on(recording, board_of_day(day)) == 0) return false;
  std::string name = daily_kept_name(day, recording);
  if (!write_whole(name, recording))
    std::fprintf(stderr, "tavo: the recording of the board of the day cannot be kept as %s\n",
                 name.c_str());
  if (daily_recording_hook) daily_recording_hook(recording, day);
  return true;
}

std::string daily_path(int64_t day, const std::string& name) {
  std::string path = "/api/daily/" + date_text(day);
  if (!name.empty()) path += "?name=";
  for (unsigned char c : name) {
    // Bytes other than letters and digits are encoded, so a space becomes %20 and a hyphen %2D.
    char hex[4];
    std::snprintf(hex, sizeof hex, "%%%02X", c);
    path += std::isalnum(c) ? std::string(1, char(c)) : std::string(hex);
  }
  return path;
}

void (*daily_recording_hook)(const std::string& recording, int64_t day) = nullptr;

}  // namespace host
