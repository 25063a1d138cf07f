#include "game/clock.h"

#include "game/layout.h"
#include "pc/pc.h"

uint32_t clock_tick = 0;
int16_t game_time_enable = 0;
int16_t game_tick = 0;
int16_t game_seconds = 0;
uint16_t update_integrator = 0;
uint16_t update_delay = 0;

namespace {
const pc::FreshAtBoot fresh([] {
  pc::make_fresh(clock_tick, game_time_enable, game_tick, game_seconds, update_integrator,
                 update_delay);
});
}  // namespace

void timer(pc::Regs&) {
  clock_tick = clock_tick + 1;
  if (game_time_enable != 1) return;
  // 16-bit on purpose: the integrator wraps like the word it stands for.
  update_integrator = static_cast<uint16_t>(update_integrator + map_size);
  game_tick = static_cast<int16_t>(game_tick + 1);
  if (game_tick == 18) {
    // Every fifth second lasts 19 ticks: 91 ticks per 5 s matches 18.2 Hz.
    game_tick = (game_seconds % 5 == 0) ? -1 : 0;
    game_seconds = static_cast<int16_t>(game_seconds + 1);
  }
}

void reset_game_timer() {
  game_time_enable = 0;
  game_tick = 0;
  game_seconds = 0;
  update_integrator = 0;
}

void start_game_timer() {
  game_time_enable = 1;
}

void stop_game_timer() {
  game_time_enable = 0;
}
