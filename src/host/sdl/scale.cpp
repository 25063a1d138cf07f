/*
 * Works out which source pixels each output pixel reads along one axis, then applies these taps to
 * rows of colour indices and blends pairs of finished rows.
 */
#include "host/sdl/scale.h"

#include <algorithm>
#include <cmath>

namespace sdlhost {

std::vector<Tap> sharp_taps(int source, int target) {
  std::vector<Tap> taps(size_t(std::max(target, 0)));
  if (source <= 0 || target <= 0) return taps;
  int k = std::max(1, (target + source - 1) / source);  // the whole-factor enlargement
  int big = source * k;
  for (int o = 0; o < target; ++o) {
    // The centre of output pixel o on the enlarged picture, between its pixel centres.
    double u = std::clamp((o + 0.5) * big / target - 0.5, 0.0, double(big - 1));
    // From 2 pixels to 3, k is 2 and big is 4. Output 1 has u = 1.5, so it blends pixels 0 and 1
    // by 128; outputs 0 and 2 each stay within one pixel.
    int j = int(u);
    auto weight = unsigned(std::lround((u - j) * 256));
    int s0 = j / k, s1 = std::min(j + 1, big - 1) / k;
    if (s1 == s0 || weight == 0) {
      taps[size_t(o)] = {s0, 0};
    } else if (weight >= 256) {
      // Rounding can reach 256, more than a Tap's weight may be, so the next pixel is read alone.
      taps[size_t(o)] = {s1, 0};
    } else {
      taps[size_t(o)] = {s0, weight};
    }
  }
  return taps;
}

void scale_row(const uint8_t* pixels, const uint32_t colours[256], const std::vector<Tap>& taps,
               uint32_t* out) {
  for (const Tap& t : taps) {
    uint32_t c = colours[pixels[t.index]];
    *out++ = t.weight == 0 ? c : blend(c, colours[pixels[t.index + 1]], t.weight);
  }
}

void blend_rows(const uint32_t* a, const uint32_t* b, unsigned weight, int n, uint32_t* out) {
  for (int i = 0; i < n; ++i) out[i] = blend(a[i], b[i], weight);
}

}  // namespace sdlhost
