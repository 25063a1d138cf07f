#include "shell/main.h"

#include "host/sdl/view.h"
