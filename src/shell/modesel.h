// The choice of a graphics mode on the text screen, before the graphics start.
#pragma once

#include <cstdint>

// The mode number typed by the player (0 when only the standard mode exists), or -1 when
// no 256-colour mode exists or the console has no more input.
int16_t select_mode();
