// The game's hooks, passed to the host.
#include "app/game.h"

#include <vector>

#include "game/board.h"
#include "game/clock.h"
#include "game/play.h"
#include "game/settings.h"
#include "record/identity.h"
#include "record/replay.h"
#include "run/run.h"
#include "shell/hiscore.h"
#include "shell/main.h"
#include "shell/menu.h"

namespace {

// Reads the result from the game's globals, so it must run while they still describe the finished
// game. The GameEnd takes level before speed, the hook speed before level.
void game_ended(int32_t result) {
  const host::GameEnd end{result, score, blocks, game_seconds, board, level, speed};
  host::note_course_end(end, game_board.cols, game_board.rows);
  host::note_game_end(end);
  if (host::game_over_hook)
    host::game_over_hook(result, board, game_board.cols, game_board.rows, speed, level);
}

// Finds the piece by address, not by shape, and notes its index in the block list. A piece not in
// the list is noted with the index count.
void piece_turned(const BLOCK* piece) {
  int16_t i = 0;
  while (i < game_board.count && game_board.block_list[i] != piece) ++i;
  host::note_turn({i, game_seconds, game_tick});
}

// Takes all ten name characters, padding included. Board size, speed and level come from the
// current game, not from the entry.
host::EntryMade entry_made(const HISCORE& e) {
  return {std::string(e.name, 10), e.score,         e.blocks, e.seconds, e.board,
          game_board.cols,         game_board.rows, speed,    level};
}

void entry_written(const HISCORE& entry, const HISCORE& dropped, const uint8_t* table) {
  host::EntryNote note{entry_made(entry), entry_made(dropped), {}};
  // table must point at rank 0 of a single table, whose entries lie hiscore_entry_size bytes
  // apart.
  for (int r = 0; r < hiscore_entries; ++r)
    note.table.push_back(entry_made(read_hiscore(table + r * hiscore_entry_size)));
  host::note_course_entry();
  host::note_entry(note);
}

}  // namespace

// The hooks go in before tavo_main, which runs the game. The two lambdas test the host's hook at
// each call, so it may be set later or stay empty.
int game_entry(int argc, char** argv) {
  game_end_hook = game_ended;
  hiscore_entry_hook = entry_written;
  piece_turn_hook = piece_turned;
  play_hook = [](bool playing) {
    if (host::playing_hook) host::playing_hook(playing);
  };
  menu_wait_hook = [](bool waiting) {
    if (host::menu_hook) host::menu_hook(waiting, random_board != 0);
  };
  return tavo_main(argc, argv);
}
