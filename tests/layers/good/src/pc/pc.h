// The bottom layer: only its own files.
#pragma once

#include <cstdint>

#include "internal.h"
#include "pc/internal.h"
