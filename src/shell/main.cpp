/*
 * Checks the DOS version, reads the switches, starts the program and then alternates between the
 * menu and games until the menu returns something other than 1. The mode has to be chosen before
 * startup, which takes it as its argument. Settings are given their first values after startup and
 * before the first menu, which displays them.
 */
#include "shell/main.h"

#include <cstdint>

#include "game/board.h"
#include "game/play.h"
#include "game/settings.h"
#include "pc/pc.h"
#include "shell/hiscore.h"
#include "shell/menu.h"
#include "shell/modesel.h"
#include "shell/startup.h"

// Low 16 bits of the tick count, mixed in 16-bit arithmetic: the shift drops bits above 15.
int16_t first_board_number(uint32_t ticks) {
  uint16_t t = static_cast<uint16_t>(ticks);
  // 0x1234 gives 0x1234 ^ 0x3400 = 0x2634, which is 9780. The mask below keeps at most 32767
  // before the remainder.
  uint16_t b = static_cast<uint16_t>(t ^ static_cast<uint16_t>(t << 8));
  b &= 0x7FFF;
  return static_cast<int16_t>(b % 10000);
}

bool read_switches(int argc, char** argv) {
  mouse_speed = 40;
  bool choose_mode = false;
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (a[0] != '/') continue;
    if (a[1] == 'V' || a[1] == 'v') choose_mode = true;
    // The tests run left to right, so a bare "/" or "/M" stops at its final 0. /M1 gives 320 >> 1
    // = 160, /M3 40 and /M5 10.
    if ((a[1] == 'M' || a[1] == 'm') && a[2] >= '1' && a[2] <= '5')
      mouse_speed = static_cast<int16_t>(320 >> (a[2] - '0'));
  }
  return choose_mode;
}

void (*game_end_hook)(int32_t result) = nullptr;
void (*play_hook)(bool playing) = nullptr;

int tavo_main(int argc, char** argv) {
  uint8_t major = 0, minor = 0;
  pc::dos_version(&major, &minor);
  if (major < 3 || (major == 3 && minor < 30)) {
    pc::dos_write("\nSORRY:  TAVO! requires DOS 3.3 or higher to run\n");
    return 2;
  }

  int16_t mode = read_switches(argc, argv) ? select_mode() : 0;
  pc::harderr(dos_error_handler);
  if (startup(mode) != 1) {
    pc::dos_write("SORRY: Could not start TAVO!\n");
    return 2;
  }

  board = first_board_number(pc::bios_ticks());
  random_board = 1;
  level = 0;
  speed = 0;
  blocks = game_board.count;
  score = 0;

  while (main_menu() == 1) {
    if (play_hook) play_hook(true);
    int32_t r = play_game(&game_board);
    if (game_end_hook) game_end_hook(r);
    // Only a positive result can reach the score table; zero or less goes straight back to the
    // menu.
    if (r > 0) update_hi_scores();
    if (play_hook) play_hook(false);
  }
  freeall();
  shutdown();
  pc::dos_write("\n");
  return 0;
}
