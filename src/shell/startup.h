// Start-up with the title screen, shutdown, and the answer to DOS critical errors.
#pragma once

#include <cstdint>

#include "pc/pc.h"

extern pc::IntVector old_timer_vector;  // what was on vector 1Ch before the clock

int16_t startup(int16_t mode);
void shutdown();
int dos_error_handler(uint16_t error_code, uint16_t status, uint16_t header_segment,
                      uint16_t header_offset);
