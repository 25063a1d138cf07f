// Sharp pixels at any size: the picture enlarged by whole factors, then scaled smoothly to
// its place, done in one pass. Each output pixel shows one source pixel, or blends the two
// neighbours whose common edge it straddles.
#pragma once

#include <cstdint>
#include <vector>

namespace sdlhost {

// Where one output pixel reads: source pixel index, blended with index + 1 by weight / 256.
struct Tap {
  int index;
  unsigned weight;  // 0 to 255; 0 reads index alone
};

// The taps of the target pixels along one axis of source pixels.
std::vector<Tap> sharp_taps(int source, int target);

// a and b blended per 8-bit channel: weight / 256 of b.
inline uint32_t blend(uint32_t a, uint32_t b, unsigned weight) {
  unsigned keep = 256 - weight;
  uint32_t rb = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8;
  uint32_t ga = (((a >> 8) & 0xFF00FF) * keep + ((b >> 8) & 0xFF00FF) * weight) >> 8;
  return (rb & 0xFF00FF) | ((ga & 0xFF00FF) << 8);
}

// One output row: the colours of the source row's pixels through the taps.
void scale_row(const uint8_t* pixels, const uint32_t colours[256], const std::vector<Tap>& taps,
               uint32_t* out);

// Output row between two scaled rows a and b.
void blend_rows(const uint32_t* a, const uint32_t* b, unsigned weight, int n, uint32_t* out);

}  // namespace sdlhost
