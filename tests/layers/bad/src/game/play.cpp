#include "game/play.h"

#include "shell/status.h"
