// A host sees the PC and the shared files of the hosts.
#include "host/sdl/view.h"

#include "pc/pc.h"
#include "run/png.h"
