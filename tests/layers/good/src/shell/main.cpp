#include "game/play.h"
#include "shell/menu.h"
