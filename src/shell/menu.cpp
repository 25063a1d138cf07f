/*
 * Runs the main menu: it draws the panels and buttons, then handles one input code at a time until
 * play (1) or quit (0) is chosen. Pointer input is translated into the same codes that keys give,
 * so menu_key alone carries out the commands. The highlighted button is shared state between the
 * two, and a screen that covers the menu has to be followed by draw_menu and a cleared highlight
 * flag.
 */
#include "shell/menu.h"

#include <cstdio>

#include "game/colors.h"
#include "game/layout.h"
#include "game/settings.h"
#include "game/status.h"
#include "gfx/gfx.h"
#include "gui/gui.h"
#include "input/input.h"
#include "input/keys.h"
#include "shell/help.h"
#include "shell/hiscore.h"

constexpr int16_t menu_count = 7;

void draw_menu() {
  undraw_box(&game_box, color_grey);
  for (int16_t i = 0; i < menu_count; i++) draw_button(&menu_buttons[i]);
}

// The menu's state: the highlighted button, and whether it shows highlighted yet.
namespace {
int16_t menu_index;
bool menu_highlighted;
int16_t menu_hovered;  // the button a moving pointer was last over, -1 none
const pc::FreshAtBoot fresh([] { pc::make_fresh(menu_index, menu_highlighted, menu_hovered); });
}  // namespace

// One code of the menu: -1 to stay, else main_menu's result.
static int16_t menu_key(uint8_t code) {
  // menu_point can send several codes in a row without passing through main_menu's loop, so the
  // highlight is brought up to date here as well.
  if (!menu_highlighted) rmw_button(&menu_buttons[menu_index], highlight);
  menu_highlighted = true;
  if (code == key_enter || code == ' ') code = menu_buttons[menu_index].hotkey;
  switch (code) {
    case 'P':
    case 'p':
      undraw_box(&game_box, color_grey);
      return 1;
    case 'Q':
    case 'q':
      undraw_box(&game_box, color_grey);
      return 0;
    case 'H':
    case 'h':
      display_help();
      draw_menu();
      // The letter may have been typed while another button was highlighted. draw_menu has just
      // drawn the buttons anew, so the flag is cleared for the next pass to highlight this one.
      menu_index = 2;
      menu_highlighted = false;
      break;
    case 'R':
    case 'r':
      display_high_scores();
      draw_menu();
      menu_index = 6;
      menu_highlighted = false;
      break;
    case 'S':
    case 's':
      speed = static_cast<int16_t>((speed + 1) % 3);
      display_setup(0);
      break;
    case 'L':
    case 'l':
      level = static_cast<int16_t>((level + 1) % 3);
      display_setup(0);
      break;
    case 'B':
    case 'b':
      // The command toggles: from random boards it asks for a number, and the next use returns to
      // random without changing board.
      if (random_board == 1) {
        random_board = 0;
        get_board();
      } else {
        random_board = 1;
      }
      display_setup(0);
      break;
    case key_down:
      if (menu_index < menu_count - 1) {
        // The old button must be unhighlighted while menu_index still names it. The ends do not
        // wrap, and there the highlight stays.
        rmw_button(&menu_buttons[menu_index], unhighlight);
        menu_index++;
        menu_highlighted = false;
      }
      break;
    case key_up:
      if (menu_index > 0) {
        rmw_button(&menu_buttons[menu_index], unhighlight);
        menu_index--;
        menu_highlighted = false;
      }
      break;
    default:
      break;
  }
  return -1;
}

// A pointing code: the step codes to the button under the pointer, then for a press the
// left button's code.
static int16_t menu_point() {
  int16_t x, y;
  const int16_t press = input_take_point(&x, &y);
  if (press < 0) return -1;
  int16_t target = -1;
  for (int16_t i = 0; i < menu_count; i++)
    if (button_hit(&menu_buttons[i], x, y)) target = i;
  // A move within the same button is ignored, so a drifting pointer does not undo a selection made
  // by keys. Leaving the buttons stores -1, so coming back selects again. A press beside them does
  // nothing.
  if (target < 0 || (!press && target == menu_hovered)) {
    if (!press) menu_hovered = target;
    return -1;
  }
  menu_hovered = target;
  while (menu_index < target) menu_key(key_down);
  while (menu_index > target) menu_key(key_up);
  // For a move, the last button reached is highlighted by main_menu's loop; for a press, menu_key
  // highlights it before it acts.
  return press ? menu_key(input_lmb_press) : -1;
}

int16_t main_menu() {
  draw_box(&screen_box);
  draw_txtbox(&score_box);
  draw_txtbox(&time_box);
  draw_txtbox(&blks_box);
  draw_txtbox(&setup_box);
  display_score();
  display_time(1);
  display_blocks();
  display_setup(0);
  // A left click is Enter; keys and mouse motion give the four pointer step codes.
  input_init_steps(key_enter, mouse_speed);
  draw_menu();

  menu_index = 0;
  menu_highlighted = false;
  menu_hovered = -1;
  for (;;) {
    if (!menu_highlighted) rmw_button(&menu_buttons[menu_index], highlight);
    menu_highlighted = true;
    if (menu_wait_hook) menu_wait_hook(true);
    const uint8_t code = get_key();
    // Called before the code is handled, so waiting does not include help, scores or typing a
    // board number.
    if (menu_wait_hook) menu_wait_hook(false);
    // The code is tested raw, because menu_point needs the position and has to tell a move from a
    // press.
    const int16_t result = code == input_point_code ? menu_point() : menu_key(code);
    if (result >= 0) return result;
  }
}

void (*menu_wait_hook)(bool waiting) = nullptr;

void get_board() {
  char digits[8];
  // Zero padding puts a digit in each of the four places, on which the cursor and the sum at the
  // end rely.
  std::snprintf(digits, sizeof digits, "%04d", board);
  int16_t cursor = 0;
  for (;;) {
    print_in_box(&setup_box, digits, 2);
    int16_t cw = gfx_font.cell_width;
    int16_t ch = gfx_font.cell_height;
    int16_t x = static_cast<int16_t>(setup_box.box.x + setup_box.text_dx + (2 + cursor) * cw);
    int16_t y = static_cast<int16_t>(setup_box.box.y + setup_box.text_dy + 2 * ch);
    gfx_set_char(x, y, static_cast<uint8_t>(digits[cursor]), 21);

    const uint8_t code = input_as_button(get_key());
    if (code >= '0' && code <= '9') {
      digits[cursor] = static_cast<char>(code);
      // On the fourth digit the cursor stays, and further typing replaces that digit.
      if (cursor < 3) cursor++;
    } else if (code == key_left || code == key_backspace) {
      // Backspace only moves left; nothing is erased, so no place is ever without a digit.
      if (cursor > 0) cursor--;
    } else if (code == key_right || code == ' ') {
      if (cursor < 3) cursor++;
    } else if (code == key_enter) {
      break;
    }
  }
  // "0427" gives 0 + 400 + 20 + 7 = 427; the result stays within 0 to 9999.
  board = static_cast<int16_t>((digits[0] - '0') * 1000 + (digits[1] - '0') * 100 +
                               (digits[2] - '0') * 10 + (digits[3] - '0'));
}
