/*
 * Shows two pages of text in one box and waits for a key after each. The second page is printed
 * over the first without clearing, and the box is undrawn after the last key.
 */
#include "shell/help.h"

#include "game/colors.h"
#include "game/layout.h"
#include "gui/gui.h"
#include "input/input.h"

// Blank rows are spaces, not empty strings: each line has to cover the full width of the one it
// replaces.
const char* const help_pages[2][help_lines] = {
    {
        "      Main Menu Commands   ",
        "                           ",
        "PLAY    - Start a game.    ",
        "                           ",
        "QUIT    - Exit to DOS.     ",
        "                           ",
        "HELP    - Show this info.  ",
        "                           ",
        "SPEED   - Set fire speed.  ",
        "                           ",
        "LEVEL   - Set complexity   ",
        "          of board layout. ",
        "                           ",
        "BOARD   - Select a specific",
        "          board layout.    ",
        "                           ",
        "RECORDS - View high scores.",
    },
    {
        "        How To Play        ",
        "                           ",
        "The object of TAVO! is to  ",
        "burn up all of the red game",
        "pieces.  One piece is on   ",
        "fire when the game starts. ",
        "Since the fire can't jump  ",
        "gaps, you have to rotate   ",
        "pieces to connect them and ",
        "give the fire a path to    ",
        "follow.  Use the arrow keys",
        "or mouse to select a piece,",
        "then hit the space bar or  ",
        "click the left mouse button",
        "to rotate it.  Hit 'P' or  ",
        "click on the PAUSE button  ",
        "to pause the game.         ",
    },
};

// Cursor, pointer and function-key codes (0x80 and up) do not turn the page; a press of
// direct pointing is the left button, a move nothing.
static void wait_for_ordinary_key() {
  // The initial 0 only gets the loop started, but a 0 from input_as_button waits on too. Enter or
  // a letter ends it, 0x80 does not.
  for (uint8_t code = 0; code == 0 || code >= 0x80;) code = input_as_button(get_key());
}

// It leaves game_box without its former contents, so the caller has to draw its own screen again,
// as menu_key does with draw_menu.
void display_help() {
  undraw_box(&game_box, color_grey);
  draw_txtbox(&help_box);
  for (const auto& page : help_pages) {
    for (int16_t line = 0; line < help_lines; line++) print_in_box(&help_box, page[line], line);
    wait_for_ordinary_key();
  }
  undraw_txtbox(&help_box, color_grey);
}
