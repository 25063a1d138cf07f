// Plain reference drawing into a Picture, addressed directly, for comparison with what
// the library draws through the windows.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "fixture.h"

namespace gfxtest {

struct Clip {
  int left, right, top, bottom;
  bool in(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
  static Clip of_mode() { return {gfx_mode.x_min, gfx_mode.x_max, gfx_mode.y_min, gfx_mode.y_max}; }
};

template <typename F>
void model_rect(Picture& p, const Clip& c, int x1, int x2, int y1, int y2, F f) {
  for (int y = std::max(y1, c.top); y <= std::min(y2, c.bottom); y++)
    for (int x = std::max(x1, c.left); x <= std::min(x2, c.right); x++) p.at(x, y) = f(p.at(x, y));
}

// The line as a list of points from end 1 to end 2: x major when |dx| > |dy|, the minor
// coordinate moving only once the error is strictly positive.
inline std::vector<std::pair<int, int>> line_points(int x1, int y1, int x2, int y2) {
  std::vector<std::pair<int, int>> pts;
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  const int sx = x2 < x1 ? -1 : 1, sy = y2 < y1 ? -1 : 1;
  const bool x_major = dx > dy;
  const int major = x_major ? dx : dy, minor = x_major ? dy : dx;
  int err = -major, x = x1, y = y1;
  for (int i = 0; i <= major; i++) {
    pts.push_back({x, y});
    if (x_major)
      x += sx;
    else
      y += sy;
    err += 2 * minor;
    if (err > 0) {
      if (x_major)
        y += sy;
      else
        x += sx;
      err -= 2 * major;
    }
  }
  return pts;
}

// The glyph's ink pixels of a 1-byte-per-row ROM font glyph, 7 columns drawn.
template <typename F>
void model_rom_char(Picture& p, const uint8_t* glyph, int height, int x, int y, F f) {
  for (int r = 0; r < height; r++)
    for (int c = 0; c < 7; c++)
      if (glyph[r] & (0x80 >> c)) p.at(x + c, y - height + r) = f(p.at(x + c, y - height + r));
}

inline auto paint(uint8_t color) {
  return [color](uint8_t) { return color; };
}
inline auto through(const uint8_t* table) {
  return [table](uint8_t v) { return table[v]; };
}

}  // namespace gfxtest
