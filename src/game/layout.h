// The screen layout: graphics start, every box and button placed from the screen size,
// the block size, the game colours, and the grey background under the hidden palette.
#pragma once

#include <cstdint>

#include "gui/gui.h"

extern BOX screen_box;
extern BOX game_box;   // the board; menu, help, records and name entry are centred in it
extern BOX title_box;  // 20 x 7 blocks
extern TXTBOX score_box, time_box, blks_box, setup_box;
extern TXTBOX copy_box;
extern TXTBOX help_box;
extern TXTBOX hiscore_box;
extern TXTBOX name_box;
extern BUTTON ppause_button, pplay_button, pmenu_button;
// PLAY, QUIT, HELP, SPEED, LEVEL, BOARD, RECORDS
constexpr int menu_button_count = 7;
extern BUTTON menu_buttons[menu_button_count];
extern int16_t map_size;  // side of a block's square in pixels

// Returns 1 when all is set up, 0 after a failure (graphics down, message printed).
int16_t init_graphics(int16_t mode);
