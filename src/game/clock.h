// The game clock: a timer-tick handler that counts ticks, game seconds and the fire
// integrator, and the operations that start, stop and reset game time.
#pragma once

#include <cstdint>

#include "pc/pc.h"

extern uint32_t clock_tick;         // ticks since the handler was installed
extern int16_t game_time_enable;    // 1: game time runs
extern int16_t game_tick;           // ticks towards the current game second
extern int16_t game_seconds;        // game seconds since the last reset
extern uint16_t update_integrator;  // fire progress: + map_size per tick of game time
extern uint16_t update_delay;       // what one fire step costs

// INT 1Ch handler: pc::dos_set_vector(0x1C, timer).
void timer(pc::Regs& regs);

void reset_game_timer();  // stops game time and clears game_tick, game_seconds, integrator
void start_game_timer();
void stop_game_timer();  // the counters keep their values
