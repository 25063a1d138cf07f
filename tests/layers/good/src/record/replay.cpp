#include "record/replay.h"

#include "run/options.h"
