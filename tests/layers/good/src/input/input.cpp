// Beside gui, above gfx.
#include "input/input.h"

#include "gfx/gfx.h"
