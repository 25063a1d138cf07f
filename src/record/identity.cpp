/*
 * Collects turns while a game runs, packs them with the totals into one byte string at its end,
 * and copies that string again for each high-score entry. The order of calls matters: turns, then
 * the end, then the entries of that game.
 */
#include "record/identity.h"

#include <type_traits>

#include "pc/pc.h"

namespace host {

namespace {

bool keeping;             // not reset at boot: a verification turns it on before its run boots
std::vector<Turn> turns;  // of the game in play
std::vector<std::string> ended;     // each game's course
std::vector<std::string> by_entry;  // each entry's game's course

const pc::FreshAtBoot fresh([] { pc::make_fresh(turns, ended, by_entry); });

template <typename T>
void put(std::string* out, T v) {
  // Made unsigned so that the shifts give the two's complement bytes: an int16 of -2 is written FE
  // FF.
  auto u = static_cast<std::make_unsigned_t<T>>(v);
  for (size_t i = 0; i < sizeof u; ++i) out->push_back(char(uint8_t(u >> (8 * i))));
}

}  // namespace

std::string course_bytes(int16_t cols, int16_t rows, const GameEnd& end,
                         const std::vector<Turn>& game_turns) {
  std::string out;
  // 22 is five int16 (10), two int32 (8) and two int16 (4).
  out.reserve(22 + 6 * game_turns.size());
  for (int16_t v : {cols, rows, end.speed, end.level, end.board}) put(&out, v);
  put(&out, end.result);
  put(&out, end.score);
  put(&out, end.blocks);
  put(&out, end.seconds);
  for (const Turn& t : game_turns)
    for (int16_t v : {t.piece, t.seconds, t.tick}) put(&out, v);
  return out;
}

void note_turn(const Turn& turn) {
  if (keeping) turns.push_back(turn);
}

void note_course_end(const GameEnd& end, int16_t cols, int16_t rows) {
  if (!keeping) return;
  ended.push_back(course_bytes(cols, rows, end, turns));
  turns.clear();
}

void note_course_entry() {
  // An entry noted before any game has ended has no course and is dropped.
  if (keeping && !ended.empty()) by_entry.push_back(ended.back());
}

void keep_courses(bool on) {
  keeping = on;
  pc::make_fresh(turns, ended, by_entry);
}

std::vector<std::string> entry_courses() {
  return by_entry;
}

std::vector<std::string> game_courses() {
  return ended;
}

}  // namespace host
