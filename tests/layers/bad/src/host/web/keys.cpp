#include "host/web/keys.h"

#include "host/sdl/keys.h"
#include "run/pckeys.h"
