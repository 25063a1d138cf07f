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

// Input codes of the menu: a left click is Enter, keys and mouse motion give the four
// pointer step codes.
static void menu_input() {
  input_init();
  input_lmb_press = key_enter;
  input_pos_up_code = key_up;
  input_pos_dn_code = key_down;
  input_pos_lf_code = key_left;
  input_pos_rt_code = key_right;
  input_arrow_dx = input_arrow_dy = mouse_speed;
  input_x_div = input_y_div = mouse_speed;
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
  menu_input();
  draw_menu();

  int16_t index = 0;
  bool highlighted = false;
  for (;;) {
    if (!highlighted) rmw_button(&menu_buttons[index], highlight);
    highlighted = true;
    uint8_t code = get_key();
    if (code == key_enter || code == ' ') code = menu_buttons[index].hotkey;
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
        index = 2;
        highlighted = false;
        break;
      case 'R':
      case 'r':
        display_high_scores();
        draw_menu();
        index = 6;
        highlighted = false;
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
        if (random_board == 1) {
          random_board = 0;
          get_board();
        } else {
          random_board = 1;
        }
        display_setup(0);
        break;
      case key_down:
        if (index < menu_count - 1) {
          rmw_button(&menu_buttons[index], unhighlight);
          index++;
          highlighted = false;
        }
        break;
      case key_up:
        if (index > 0) {
          rmw_button(&menu_buttons[index], unhighlight);
          index--;
          highlighted = false;
        }
        break;
      default:
        break;
    }
  }
}

void get_board() {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", board);
  int16_t cursor = 0;
  for (;;) {
    print_in_box(&setup_box, digits, 2);
    int16_t cw = gfx_font.cell_width;
    int16_t ch = gfx_font.cell_height;
    int16_t x = static_cast<int16_t>(setup_box.box.x + setup_box.text_dx + (2 + cursor) * cw);
    int16_t y = static_cast<int16_t>(setup_box.box.y + setup_box.text_dy + 2 * ch);
    gfx_set_char(x, y, static_cast<uint8_t>(digits[cursor]), 21);

    uint8_t code = get_key();
    if (code >= '0' && code <= '9') {
      digits[cursor] = static_cast<char>(code);
      if (cursor < 3) cursor++;
    } else if (code == key_left || code == key_backspace) {
      if (cursor > 0) cursor--;
    } else if (code == key_right || code == ' ') {
      if (cursor < 3) cursor++;
    } else if (code == key_enter) {
      break;
    }
  }
  board = static_cast<int16_t>((digits[0] - '0') * 1000 + (digits[1] - '0') * 100 +
                               (digits[2] - '0') * 10 + (digits[3] - '0'));
}
