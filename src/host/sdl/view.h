// What the window shows and when: the picture's shape and scale, and the timer's clock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/clock.h"
#include "run/options.h"

namespace sdlhost {

struct Size {
  int w = 0, h = 0;
  bool operator==(const Size&) const = default;
};
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
};

// A mode's aspect fields: the relative width and height of one pixel on a 4:3 screen.
struct Aspect {
  int x, y;
};
Aspect mode_aspect(Size mode);  // 4 x height, 3 x width

// The picture at its physical shape where its smaller pixel side is one window pixel.
Size display_size(Size mode);

// The window's size for a mode: scale times the display size. Scale 0, or one too large,
// takes the largest whole scale at which the window with its frame (the decorations'
// width and height) fits the usable area; a picture too big for even one shrinks to the
// largest size of its shape that fits. An unknown area (0 x 0) leaves the scale as asked.
Size fit_window_size(Size mode, int scale, Size usable, Size frame = {});

// The picture's place in a window: as large as fits, at its shape, centred.
Rect letterbox(Size display, Size window);
// The picture of mode at whole multiples of its pixels, within a tenth of its shape, as
// large as fits, centred; w 0 when none fits.
Rect whole_place(Size mode, Size window);
// Where the window shows the picture of mode, scaled so.
Rect picture_place(Size mode, Size window, host::Scaling scaling);

// The picture pixel under the window pixel (x, y), for a picture of mode's pixels shown at
// place; beside the picture, a pixel beyond its edges.
struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
Point picture_pixel(Rect place, Size mode, int x, int y);

// "TAVO!", then each part that says something, joined with " - ".
std::string window_title(const std::vector<std::string>& parts);

using host::tick_due_us;
using host::ticks_at;
using host::ticks_of_day;

}  // namespace sdlhost
