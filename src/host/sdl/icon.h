// The window's icon: the bytes of the game's own 64 x 64 icon (docs/pictures/icon-64.png),
// built into the program.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sdlhost {

extern const uint8_t icon_png[];
extern const size_t icon_png_size;

}  // namespace sdlhost
