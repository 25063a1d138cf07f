#include "run/views.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

const char* const names[view_count] = {"normal", "protanopia", "deuteranopia", "tritanopia",
                                       "high-contrast"};

// Each takes the red that such a player barely tells from green out of the red channel
// (and so darkens the paths), keeps it through the blue channel, and lifts the green:
// dark paths on a light board. Fitted to the game's colours against each view's
// simulation (the tests check the contrast it reaches).
const Matrix matrices[view_count] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    {{0.41, 0.06, 0.53}, {-0.07, 1.40, -0.33}, {-0.07, -0.01, 1.08}},
    {{0.04, 0.14, 0.82}, {-0.06, 1.22, -0.16}, {-0.05, 0.03, 1.02}},
    {{0.06, 0.00, 0.94}, {-0.05, 1.24, -0.19}, {0.01, 0.03, 0.96}},
    {{0.11, 0.07, 0.82}, {-0.07, 1.28, -0.21}, {-0.06, 0.01, 1.05}},
};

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

const Matrix& view_matrix(View view) {
  return matrices[int(view)];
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
  const Matrix& m = matrices[int(view)];
  for (int i = 0; i < count; ++i, in += 3, out += 3) {
    double c[3];
    for (int k = 0; k < 3; ++k) c[k] = srgb_to_linear(in[k] / 255.0);
    for (int k = 0; k < 3; ++k) {
      double v = m[k][0] * c[0] + m[k][1] * c[1] + m[k][2] * c[2];
      out[k] = uint8_t(std::lround(linear_to_srgb(v) * 255));
    }
  }
}

}  // namespace host
