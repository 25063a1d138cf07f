#include "game/play.h"

#include "gui/gui.h"
#include "input/input.h"
// #include "shell/menu.h" is a comment, not an include.
