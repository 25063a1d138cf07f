// A game's identity: what the game did, not how a recording spells it. Two recordings that
// make the game take the same course (the same table and board, the same turns at the same
// moments of game time, the same totals) hold one game, whatever their bytes, their idle
// safe points, the keys and pointer motion the game ignored, the pauses or the name typed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "record/replay.h"

namespace host {

// A quarter turn of a piece: its index on the board (row by row from the top left) and
// the game's clock at that moment (game seconds and the tick within the second).
struct Turn {
  int16_t piece = 0, seconds = 0, tick = 0;
};

// A game's course as bytes, the whole of its identity, every number little-endian:
// cols, rows, speed, level, board (int16 each); result, score (int32); blocks, seconds
// (int16); then each turn in order: piece, seconds, tick (int16 each).
std::string course_bytes(int16_t cols, int16_t rows, const GameEnd& end,
                         const std::vector<Turn>& turns);

// What the app's hooks pass while a run is being verified (nothing is kept otherwise):
// each turn, each game's end on a board of cols x rows, each high-score entry (made by the
// game that ended last).
void note_turn(const Turn& turn);
void note_course_end(const GameEnd& end, int16_t cols, int16_t rows);
void note_course_entry();

// Keeping courses on or off (off at start); turning it on forgets what was kept.
void keep_courses(bool on);
// For each entry noted, the course of the game that made it.
std::vector<std::string> entry_courses();
// Each game's course, in the order the games ended.
std::vector<std::string> game_courses();

}  // namespace host
