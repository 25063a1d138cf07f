// A host sees the PC and the shared files of the hosts.
#include "host/sdl/view.h"

#include "host/png.h"
#include "pc/pc.h"
