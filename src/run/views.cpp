#include "run/views.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

const char* const names[view_count] = {"normal", "protanopia", "deuteranopia", "tritanopia",
                                       "high-contrast"};

// The board's tint in each view (linear RGB): blue where red and green look alike, green
// where blue and yellow do.
const double tints[view_count][3] = {
    {0, 0, 0}, {0.2, 0.4, 1}, {0.2, 0.4, 1}, {0.1, 1, 0.3}, {0.1, 1, 0.3},
};

double luminance(const double c[3]) {
  return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}

// c at luminance l (at most 1), its hue kept as far as the channels allow: what one channel
// cannot take goes to white.
void at_luminance(double c[3], double l) {
  l = std::clamp(l, 0.0, 1.0);
  double now = luminance(c);
  if (now <= 0) {
    c[0] = c[1] = c[2] = l;
    return;
  }
  for (int k = 0; k < 3; ++k) c[k] *= l / now;
  double top = std::max({c[0], c[1], c[2]});
  if (top <= 1) return;
  double a = (1 - l) / (top - l), b = l * (1 - a);
  for (int k = 0; k < 3; ++k) c[k] = a * c[k] + b;
}

// One colour through a view, in linear light. Three families carry the game's meaning: the
// reds of the paths go dark; the greens of the board take the view's tint, lighter ones
// brighter still, so that the selected piece stands out; the yellows and browns of the
// fire and the ash are lifted, so that fire shines on the board and ash stays apart from
// the paths. Greys, and every other hue, stay as they are.
void view_colour(View view, const uint8_t in[3], double c[3]) {
  int mx = std::max({in[0], in[1], in[2]}), mn = std::min({in[0], in[1], in[2]});
  if (mx == 0 || (mx - mn) * 10 < mx) return;  // grey enough
  double hue = 0;                              // degrees, of the sRGB values
  if (mx == in[0]) {
    hue = 60.0 * (in[1] - in[2]) / (mx - mn);
    if (hue < 0) hue += 360;
  } else if (mx == in[1]) {
    hue = 120 + 60.0 * (in[2] - in[0]) / (mx - mn);
  } else {
    hue = 240 + 60.0 * (in[0] - in[1]) / (mx - mn);
  }
  if (hue < 8 || hue > 340) {  // red
    c[0] = c[1] = c[2] = 0;
  } else if (hue < 75) {  // orange, yellow, olive
    at_luminance(c, 1.4 * std::pow(luminance(c), 0.7));
  } else if (hue < 165) {  // green
    double l = std::min(1.0, 1.6 * std::pow(c[1], 1.2));
    const double* tint = tints[int(view)];
    double t = 0.6 * (1 - l), tl = luminance(tint);
    for (int k = 0; k < 3; ++k) c[k] = (1 - t) + t * tint[k] / tl;
    at_luminance(c, l);
  }
}

}  // namespace

const char* view_name(View view) {
  return names[int(view)];
}

bool parse_view(const std::string& name, View* view) {
  for (int i = 0; i < view_count; ++i) {
    if (name == names[i]) {
      *view = View(i);
      return true;
    }
  }
  return false;
}

View next_view(View view) {
  return View((int(view) + 1) % view_count);
}

double srgb_to_linear(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double linear_to_srgb(double v) {
  v = std::clamp(v, 0.0, 1.0);
  return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

void apply_view(View view, const uint8_t* in, uint8_t* out, int count) {
  if (view == View::normal) {
    std::copy(in, in + 3 * count, out);
    return;
  }
  for (int i = 0; i < count; ++i, in += 3, out += 3) {
    double c[3];
    for (int k = 0; k < 3; ++k) c[k] = srgb_to_linear(in[k] / 255.0);
    view_colour(view, in, c);
    for (int k = 0; k < 3; ++k) out[k] = uint8_t(std::lround(linear_to_srgb(c[k]) * 255));
  }
}

}  // namespace host
