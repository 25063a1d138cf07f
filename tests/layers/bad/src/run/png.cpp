#include "gfx/gfx.h"
#include "pc/pc.h"
