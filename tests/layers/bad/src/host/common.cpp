// A file of no host.
#include "pc/pc.h"
