// The play loop: one game on a freshly built board.
#pragma once

#include <cstdint>

struct BLOCK;
struct GAMEBOARD;

// Called after each quarter turn the player gives a piece (the app sets it); changes nothing.
extern void (*piece_turn_hook)(const BLOCK* piece);

// Plays one game on gb (game_board). Returns the score when the fire went out and the
// player chose MENU, 0 when the game was abandoned from the pause.
int32_t play_game(GAMEBOARD* gb);
