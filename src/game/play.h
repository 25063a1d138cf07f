// The play loop: one game on a freshly built board.
#pragma once

#include <cstdint>

struct GAMEBOARD;

// Plays one game on gb (game_board). Returns the score when the fire went out and the
// player chose MENU, 0 when the game was abandoned from the pause.
int32_t play_game(GAMEBOARD* gb);
