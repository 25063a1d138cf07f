#include "shell/startup.h"

#include "game/board.h"
#include "game/builder.h"
#include "game/clock.h"
#include "game/colors.h"
#include "game/fire.h"
#include "game/layout.h"
#include "game/pieces.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "gui/gui.h"
#include "input/input.h"
#include "input/keys.h"

pc::IntVector old_timer_vector = nullptr;

namespace {
const pc::FreshAtBoot fresh([] { old_timer_vector = nullptr; });
}  // namespace

// Each step undoes only what is in place, so this is safe at any time.
void shutdown() {
  gfx_shutdown();
  input_shutdown();
  if (old_timer_vector) {
    pc::dos_set_vector(0x1C, old_timer_vector);
    old_timer_vector = nullptr;
  }
}

// Title screen input: any key, either button and the arrow keys end it.
static void title_input() {
  input_lmb_press = 0xB1;
  input_rmb_press = 0xB2;
  input_up_arrow_code = key_up;
  input_dn_arrow_code = key_down;
  input_lf_arrow_code = key_left;
  input_rt_arrow_code = key_right;
}

int16_t startup(int16_t mode) {
  static const int16_t title_fires[] = {122, 129, 14, 55};

  builder_shutdown = shutdown;
  if (input_init() != 1 || init_graphics(mode) != 1 || init_board(&title_board, &title_box) != 1 ||
      init_board(&game_board, &game_box) != 1) {
    shutdown();
    return 0;
  }
  draw_box(&title_box);
  if (init_bitmaps(title_board.block_list[0]) != 1) {
    shutdown();
    return 0;
  }
  for (int16_t n = 0; n < 140 && n < title_board.count; n++)
    title_board.block_list[n]->kind = title_pattern[n];
  draw_board(&title_board);
  gfx_set_palette(show_pal);
  draw_box(&copy_box.box);
  print_in_box(&copy_box, "V3.0", 0);
  print_in_box(&copy_box, "Press Any Key", 4);
  for (int16_t n : title_fires) ignite_block(title_board.block_list[n]);
  title_board.burning = 4;
  title_input();
  {
    [[maybe_unused]] pc::IrqGuard guard;
    old_timer_vector = pc::dos_get_vector(0x1C);
    pc::dos_set_vector(0x1C, timer);
    reset_game_timer();
  }
  update_delay = 26;
  start_game_timer();

  for (;;) {
    bool stepped = false;
    if (update_integrator > update_delay) {
      update_board(&title_board);
      [[maybe_unused]] pc::IrqGuard guard;
      update_integrator = static_cast<uint16_t>(update_integrator - update_delay);
      stepped = true;
    }
    if (test_key() == 1 || title_board.burning <= 0) break;
    if (!stepped) pc::halt();  // the busy poll's idle pass
  }
  reset_game_timer();
  get_key();
  return 1;
}

int dos_error_handler(uint16_t error_code, uint16_t status, uint16_t header_segment,
                      uint16_t header_offset) {
  (void)error_code;
  (void)header_segment;
  (void)header_offset;
  uint8_t major = 0, minor = 0;
  pc::dos_version(&major, &minor);
  bool later_than_330 = major > 3 || (major == 3 && minor > 30);
  // A disk error that may be failed: fail the call.
  const uint16_t kind = status & (pc::critical_not_disk | pc::critical_fail_allowed);
  if (later_than_330 && kind == pc::critical_fail_allowed) return 3;
  gfx_shutdown();
  freeall();
  pc::dos_console_write("\r\nDOS ERROR - Reboot System\r\n");
  // No way back into the failed call: undo the rest of the start-up and end.
  shutdown();
  pc::dos_exit(2);
}
