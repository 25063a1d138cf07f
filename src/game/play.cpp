#include "game/play.h"

#include "game/board.h"
#include "game/builder.h"
#include "game/clock.h"
#include "game/colors.h"
#include "game/fire.h"
#include "game/layout.h"
#include "game/pieces.h"
#include "game/settings.h"
#include "game/status.h"
#include "gfx/gfx.h"
#include "gui/gui.h"
#include "input/input.h"
#include "input/keys.h"
#include "pc/pc.h"

namespace {

BLOCK* selected;    // the selected block
int16_t on_button;  // 1: the selection is on the button right of the board

const pc::FreshAtBoot fresh([] { pc::make_fresh(selected, on_button); });

void select_block(BLOCK* next) {
  rmw_block(selected, unhighlight);
  selected = next;
  rmw_block(selected, highlight);
}

// Moves the selection over the board; right of the rightmost column lies `button`.
void steer(uint8_t code, BUTTON* button) {
  if (on_button) {
    if (code == key_left) {
      rmw_button(button, unhighlight);
      on_button = 0;
      rmw_block(selected, highlight);
    }
    return;
  }
  switch (code) {
    case key_up:
      if (selected->up) select_block(selected->up);
      break;
    case key_down:
      if (selected->down) select_block(selected->down);
      break;
    case key_left:
      if (selected->left) select_block(selected->left);
      break;
    case key_right:
      if (selected->right) {
        select_block(selected->right);
      } else {
        rmw_block(selected, unhighlight);
        on_button = 1;
        rmw_button(button, highlight);
      }
      break;
  }
}

// A quarter turn counter-clockwise: right -> up -> left -> down -> right.
void turn_selected() {
  selected->kind = int16_t(((selected->kind << 1) | (selected->kind >> 3)) & 15);
  draw_block(selected);
  rmw_block(selected, highlight);
}

// The pause menu. Returns true to resume, false to abandon the game.
bool pause_game() {
  stop_game_timer();
  gfx_set_palette(hide_pal);
  undraw_button(&ppause_button, color_grey);
  draw_button(&pplay_button);
  draw_button(&pmenu_button);
  rmw_button(&pplay_button, highlight);
  input_lmb_press = 'P';
  for (;;) {
    switch (get_key()) {
      case key_up:
        rmw_button(&pmenu_button, unhighlight);
        rmw_button(&pplay_button, highlight);
        input_lmb_press = 'P';
        break;
      case key_down:
        rmw_button(&pplay_button, unhighlight);
        rmw_button(&pmenu_button, highlight);
        input_lmb_press = 'M';
        break;
      case 'M':
      case 'm':
        undraw_button(&pplay_button, color_grey);
        undraw_button(&pmenu_button, color_grey);
        undraw_box(&game_box, color_grey);
        return false;
      case 'P':
      case 'p':
        undraw_button(&pplay_button, color_grey);
        undraw_button(&pmenu_button, color_grey);
        draw_button(&ppause_button);
        rmw_button(&ppause_button, highlight);
        gfx_set_palette(show_pal);
        input_lmb_press = ' ';
        start_game_timer();
        return true;
    }
  }
}

// Handles one key of the running game. Returns false when the game was abandoned.
bool handle_key(uint8_t code) {
  if (code == ' ' && on_button) code = 'P';
  if (code == 'P' || code == 'p') return pause_game();
  if (code == ' ') {
    if (selected->state == block_idle) turn_selected();  // burning and burnt pieces stay
    return true;
  }
  steer(code, &ppause_button);
  return true;
}

}  // namespace

int32_t play_game(GAMEBOARD* gb) {
  if (random_board == 1) {
    // 16-bit arithmetic: the shift drops the tick count's upper bits.
    const uint16_t t = uint16_t(pc::bios_ticks());
    board = int16_t(((uint16_t(board) ^ uint16_t(t << 10)) & 0x7FFF) % 10000);
  }
  score = 0;
  blocks = gb->count;
  int16_t shown_blocks = blocks;

  gfx_set_palette(hide_pal);
  draw_box(&game_box);
  display_score();
  display_blocks();
  display_setup(1);
  draw_button(&ppause_button);

  selected = make_new_board(gb);
  on_button = 0;
  rmw_block(selected, highlight);

  input_init();
  input_lmb_press = ' ';
  input_pos_up_code = key_up;
  input_pos_dn_code = key_down;
  input_pos_lf_code = key_left;
  input_pos_rt_code = key_right;
  input_arrow_dx = input_arrow_dy = input_x_div = input_y_div = mouse_speed;

  ignite_block(selected);
  gb->burning = 1;

  reset_game_timer();
  update_delay = uint16_t(60 - 17 * speed);
  display_time(1);
  gfx_set_palette(show_pal);
  start_game_timer();

  do {
    bool idle = true;
    if (update_integrator > update_delay) {
      idle = false;
      update_board(gb);
      {
        [[maybe_unused]] pc::IrqGuard guard;
        update_integrator = uint16_t(update_integrator - update_delay);
      }
      if (blocks != shown_blocks) {
        shown_blocks = blocks;
        display_score();
        display_blocks();
      }
    }
    display_time(0);
    if (test_key()) {
      idle = false;
      if (!handle_key(get_key())) return 0;
    }
    if (idle) pc::halt();
  } while (gb->burning > 0);

  stop_game_timer();
  if (on_button) {
    rmw_button(&ppause_button, unhighlight);
    on_button = 0;
    rmw_block(selected, highlight);
  }
  undraw_button(&ppause_button, color_grey);
  draw_button(&pmenu_button);
  for (;;) {
    uint8_t code = get_key();
    if (code == ' ' && on_button) code = 'M';
    if (code == 'M' || code == 'm') {
      gfx_set_palette(hide_pal);
      undraw_button(&pmenu_button, color_grey);
      undraw_box(&game_box, color_grey);
      return score;
    }
    steer(code, &pmenu_button);
  }
}
