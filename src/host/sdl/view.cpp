#include "host/sdl/view.h"

#include <algorithm>

namespace sdlhost {

namespace {

// a * b / c rounded to the nearest whole number.
int scaled(int64_t a, int64_t b, int64_t c) {
  return static_cast<int>((a * b + c / 2) / c);
}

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

Point picture_pixel(Rect place, Size mode, int x, int y) {
  if (place.w <= 0 || place.h <= 0) return {-1, -1};
  // Rounded down also left of and above the picture.
  auto axis = [](int at, int from, int length, int pixels) {
    const long long d = (long long)(at - from) * pixels;
    return int(d >= 0 ? d / length : -((-d + length - 1) / length));
  };
  return {axis(x, place.x, place.w, mode.w), axis(y, place.y, place.h, mode.h)};
}

}  // namespace sdlhost
