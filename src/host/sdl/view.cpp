/*
 * Works out the window's geometry in integer arithmetic and keeps no state between calls. The
 * pixel shape from mode_aspect gives display_size, which sizes the window and, through letterbox,
 * places the picture in it. picture_place then chooses between that filling rectangle and the
 * exact multiples of whole_place, and picture_pixel maps a window point back through the chosen
 * place.
 */
#include "host/sdl/view.h"

#include <algorithm>
#include <cstdlib>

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
  // Only one side is stretched: 320x200 has aspect 800:960, so it keeps its width and becomes 200
  // * 960 / 800 = 240 high.
  if (a.x >= a.y) return {scaled(mode.w, a.x, a.y), mode.h};
  return {mode.w, scaled(mode.h, a.y, a.x)};
}

Size fit_window_size(Size mode, int scale, Size usable, Size frame) {
  Size d = display_size(mode);
  Size room{usable.w - frame.w, usable.h - frame.h};
  if (usable.w <= 0 || usable.h <= 0) return {d.w * std::max(scale, 1), d.h * std::max(scale, 1)};
  if (room.w <= 0 || room.h <= 0) return d;
  int fits = std::min(room.w / d.w, room.h / d.h);
  if (fits < 1) {
    Rect r = letterbox(d, room);
    return {r.w, r.h};
  }
  scale = scale <= 0 ? fits : std::min(scale, fits);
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
    // Plain division rounds towards zero, so a point just left of the picture would land on pixel
    // 0; this gives -1 there.
    const long long d = (long long)(at - from) * pixels;
    return int(d >= 0 ? d / length : -((-d + length - 1) / length));
  };
  return {axis(x, place.x, place.w, mode.w), axis(y, place.y, place.h, mode.h)};
}

}  // namespace sdlhost

namespace sdlhost {

std::string window_title(const std::vector<std::string>& parts) {
  std::string title = "TAVO!";
  for (const std::string& part : parts)
    if (!part.empty()) title += " - " + part;
  return title;
}

}  // namespace sdlhost

namespace sdlhost {

Rect whole_place(Size mode, Size window) {
  if (mode.w <= 0 || mode.h <= 0) return {};
  const Aspect a = mode_aspect(mode);  // one pixel's width and height
  for (int ky = window.h / mode.h; ky >= 1; --ky) {
    // kx is ky times the pixel's shape, rounded: 320x200 in 1280x960 starts at ky 4 and gets kx 3,
    // exactly a tenth off and so still accepted, as 960x800.
    int kx = std::max(1, int((int64_t(ky) * a.x * 2 + a.y) / (2 * int64_t(a.y))));
    // Within a tenth of the pixel's shape, and in the window.
    if (std::abs(int64_t(kx) * a.y - int64_t(ky) * a.x) * 10 > int64_t(ky) * a.x ||
        kx * mode.w > window.w)
      continue;
    int w = kx * mode.w, h = ky * mode.h;
    return {(window.w - w) / 2, (window.h - h) / 2, w, h};
  }
  return {};
}

Rect picture_place(Size mode, Size window, host::Scaling scaling) {
  Rect fill = letterbox(display_size(mode), window);
  if (scaling == host::Scaling::fill) return fill;
  Rect whole = whole_place(mode, window);
  if (whole.w == 0) return fill;
  // That 800 high picture is below nine tenths of the filling 960, so automatic fills the window
  // instead.
  if (scaling == host::Scaling::automatic && int64_t(whole.h) * 10 < int64_t(fill.h) * 9)
    return fill;
  return whole;
}

}  // namespace sdlhost
