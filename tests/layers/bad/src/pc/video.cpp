#include "app/main.h"
#include "pc/pc.h"
