#include "host/sdl/view.h"

#include <algorithm>

namespace sdlhost {

namespace {

// a * b / c rounded to the nearest whole number.
int scaled(int64_t a, int64_t b, int64_t c) {
  return static_cast<int>((a * b + c / 2) / c);
}

constexpr uint64_t tick_numerator = 1193182;        // timer input clock, Hz
constexpr uint64_t tick_denominator = 65536000000;  // 65536 counts, in microseconds

}  // namespace

Aspect mode_aspect(Size mode) {
  return {4 * mode.h, 3 * mode.w};
}

Size display_size(Size mode) {
  Aspect a = mode_aspect(mode);
  if (a.x >= a.y) return {scaled(mode.w, a.x, a.y), mode.h};
  return {mode.w, scaled(mode.h, a.y, a.x)};
}

Size first_window_size(Size mode, int scale, Size desktop) {
  Size d = display_size(mode);
  if (scale <= 0) {
    if (desktop.w <= 0 || desktop.h <= 0) return d;
    scale = std::min(desktop.w / d.w, desktop.h / d.h);
    if (scale < 1) {
      Rect r = letterbox(d, desktop);
      return {r.w, r.h};
    }
  }
  return {d.w * scale, d.h * scale};
}

Rect letterbox(Size display, Size window) {
  Rect r;
  if (int64_t{window.w} * display.h <= int64_t{window.h} * display.w) {
    r.w = window.w;
    r.h = scaled(window.w, display.h, display.w);
  } else {
    r.h = window.h;
    r.w = scaled(window.h, display.w, display.h);
  }
  r.x = (window.w - r.w) / 2;
  r.y = (window.h - r.h) / 2;
  return r;
}

uint64_t ticks_at(uint64_t us) {
  return us * tick_numerator / tick_denominator;
}

uint64_t tick_due_us(uint64_t tick) {
  return (tick * tick_denominator + tick_numerator - 1) / tick_numerator;
}

uint32_t ticks_of_day(uint32_t ms) {
  constexpr uint64_t ticks_per_day = 0x1800B0;  // where the BIOS count wraps at midnight
  return static_cast<uint32_t>(uint64_t{ms % 86400000} * ticks_per_day / 86400000);
}

}  // namespace sdlhost
