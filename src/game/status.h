// The status panel: score, time, blocks left and setup printed in their text boxes.
#pragma once

#include <cstdint>

extern int16_t shown_seconds;  // the game_seconds the time box shows; -1 at start

void display_score();
void display_blocks();
void display_time(int16_t force);         // only when the second changed, or force is 1
void display_setup(int16_t show_number);  // 0: a random board shows as "RANDOM"
