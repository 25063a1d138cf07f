// A run of the program on a machine booted on one host: what every host and recording uses.
#pragma once

#include "pc/pc.h"

namespace host {

using Entry = int (*)(int argc, char** argv);

// What a recorder or a player does around a run.
class Session {
 public:
  virtual ~Session() = default;
  virtual void begin() = 0;         // the machine is up, the entry not yet called
  virtual int end(int status) = 0;  // the run ended, the machine not yet down: the status
};

// Where a game starts (true) and where the program is back at its menu (false); set by a
// host that shows it, called by the app. It tells the host only: the run is the same.
extern void (*playing_hook)(bool playing);

// Where the menu waits for a key (true) and where one came (false), with whether the board
// is random then; and where a game ends, with its result (the score; 0: given up), board,
// size, speed and level. Set by a host that acts on them, called by the app; they tell the
// host only.
extern void (*menu_hook)(bool waiting, bool random_board);
extern void (*game_over_hook)(int32_t result, int16_t board, int16_t cols, int16_t rows,
                              int16_t speed, int16_t level);

// Boots the machine on host, runs entry, tells the host that it ended and takes the
// machine down; the exit status.
int run_machine(const pc::Config& config, pc::Host* host, Entry entry, int argc, char** argv,
                Session* session = nullptr);

}  // namespace host
