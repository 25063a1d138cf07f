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
int16_t hovered;    // what a moving pointer was last over (a thing_at value)

const pc::FreshAtBoot fresh([] { pc::make_fresh(selected, on_button, hovered); });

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
  if (piece_turn_hook) piece_turn_hook(selected);
}

// What lies at a screen point in the running game and after it: a block's index, the
// board's count for the button right of the board, -1 for nothing.
int16_t thing_at(const GAMEBOARD* gb, const BUTTON* button, int16_t x, int16_t y) {
  for (int16_t i = 0; i < gb->count; i++) {
    const BLOCK* b = gb->block_list[i];
    if (x >= b->x1 && x <= b->x2 && y >= b->y1 && y <= b->y2) return i;
  }
  return button_hit(button, x, y) ? gb->count : -1;
}

// A pointing code: the thing under the pointer, or -1 when the selection stays: a press
// outside everything, or a move that has not entered another thing.
template <typename At>
int16_t pointed(int16_t* press, At at) {
  int16_t x, y;
  *press = input_take_point(&x, &y);
  if (*press < 0) return -1;
  const int16_t thing = at(x, y);
  if (!*press && thing == hovered) return -1;
  hovered = thing;
  return thing;
}

// The step codes that take the selection from where it is to `thing` (as thing_at gives
// it), each handled by `handle` in turn.
template <typename Handle>
void steer_to(const GAMEBOARD* gb, int16_t thing, Handle handle) {
  if (thing == gb->count) {
    while (!on_button) handle(key_right);
    return;
  }
  if (on_button) handle(key_left);
  int16_t from = 0;
  while (gb->block_list[from] != selected) from++;
  const int16_t row = thing / gb->cols, col = thing % gb->cols;
  for (int16_t r = from / gb->cols; r < row; r++) handle(key_down);
  for (int16_t r = from / gb->cols; r > row; r--) handle(key_up);
  for (int16_t c = from % gb->cols; c < col; c++) handle(key_right);
  for (int16_t c = from % gb->cols; c > col; c--) handle(key_left);
}

// The pause: PLAY is thing 0, MENU thing 1.
int16_t pause_thing_at(int16_t x, int16_t y) {
  return button_hit(&pplay_button, x, y) ? 0 : button_hit(&pmenu_button, x, y) ? 1 : -1;
}

enum class Pause { stay, resume, abandon };

// One key of the pause menu.
Pause pause_key(uint8_t code) {
  switch (code) {
    case key_up:
      rmw_button(&pmenu_button, unhighlight);
      rmw_button(&pplay_button, highlight);
      input_lmb_press = 'P';
      return Pause::stay;
    case key_down:
      rmw_button(&pplay_button, unhighlight);
      rmw_button(&pmenu_button, highlight);
      input_lmb_press = 'M';
      return Pause::stay;
    case 'M':
    case 'm':
      undraw_button(&pplay_button, color_grey);
      undraw_button(&pmenu_button, color_grey);
      undraw_box(&game_box, color_grey);
      return Pause::abandon;
    case 'P':
    case 'p':
      undraw_button(&pplay_button, color_grey);
      undraw_button(&pmenu_button, color_grey);
      draw_button(&ppause_button);
      rmw_button(&ppause_button, highlight);
      gfx_set_palette(show_pal);
      input_lmb_press = ' ';
      start_game_timer();
      return Pause::resume;
    default:
      return Pause::stay;
  }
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
  const int16_t game_hovered = hovered;
  hovered = -1;
  Pause result = Pause::stay;
  while (result == Pause::stay) {
    const uint8_t code = get_key();
    int16_t press;
    if (code != input_point_code) {
      result = pause_key(code);
    } else if (const int16_t thing = pointed(&press, pause_thing_at); thing >= 0) {
      // PLAY is highlighted while the left button gives 'P'.
      if ((thing == 0) != (input_lmb_press == 'P')) pause_key(thing == 0 ? key_up : key_down);
      if (press) result = pause_key(input_lmb_press);
    }
  }
  hovered = game_hovered;
  return result == Pause::resume;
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

// A pointing code of the running game: the step codes to the thing under the pointer, and
// for a press the left button's. Returns false when the game was abandoned.
bool handle_point(const GAMEBOARD* gb) {
  int16_t press;
  const int16_t thing =
      pointed(&press, [gb](int16_t x, int16_t y) { return thing_at(gb, &ppause_button, x, y); });
  if (thing < 0) return true;
  steer_to(gb, thing, handle_key);
  return !press || handle_key(input_lmb_press);
}

// One key after the end. Returns true when the player leaves.
bool over_key(uint8_t code) {
  if (code == ' ' && on_button) code = 'M';
  if (code == 'M' || code == 'm') {
    gfx_set_palette(hide_pal);
    undraw_button(&pmenu_button, color_grey);
    undraw_box(&game_box, color_grey);
    return true;
  }
  steer(code, &pmenu_button);
  return false;
}

}  // namespace

void (*piece_turn_hook)(const BLOCK* piece) = nullptr;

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

  input_init_steps(' ', mouse_speed);
  hovered = -1;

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
      const uint8_t code = get_key();
      if (!(code == input_point_code ? handle_point(gb) : handle_key(code))) return 0;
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
  hovered = -1;
  for (;;) {
    const uint8_t code = get_key();
    if (code != input_point_code) {
      if (over_key(code)) return score;
      continue;
    }
    int16_t press;
    const int16_t thing =
        pointed(&press, [gb](int16_t x, int16_t y) { return thing_at(gb, &pmenu_button, x, y); });
    if (thing < 0) continue;
    steer_to(gb, thing, over_key);
    if (press && over_key(input_lmb_press)) return score;
  }
}
