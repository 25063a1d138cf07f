/*
 * Keeps a copy of the adapter's picture as colour numbers with a table of 256 colours, and works
 * out which rows differ from that copy. Each take settles the size and mode first, then where the
 * pixels come from, then the colours, and compares rows last, since a change in any earlier step
 * makes every row new.
 */
#include "host/shown.h"

#include <cstring>

#include "pc/pc.h"

namespace host {

bool ShownScreen::take(uint64_t now_us, bool all) {
  pc::Screen s = pc::screen();
  bool text = !s.graphics;
  int width = text ? pc::text_width : s.width, height = text ? pc::text_height : s.height;
  bool fresh = false;
  if (width != width_ || height != height_ || pc::mode_generation() != mode_generation_) {
    width_ = width;
    height_ = height;
    mode_generation_ = pc::mode_generation();
    copy_.assign(size_t(width) * height, 0);
    text_.clear();
    fresh = true;
  }
  const uint8_t* pixels = s.pixels;
  size_t pitch = s.pitch;
  if (text) {
    // Drawn again when it changed or the cursor may have blinked.
    auto frame = uint32_t(now_us * pc::text_refresh_hz / 1000000);
    // A new size or mode emptied text_, which forces a drawing here. Otherwise frames count in
    // groups of eight: going from 7 to 8 draws again, going from 8 to 15 does not.
    if (text_.empty() || pc::text_generation() != text_generation_ ||
        frame / 8 != text_frame_ / 8) {
      text_.resize(copy_.size());
      pc::text_draw(text_.data(), size_t(width), frame);
      text_generation_ = pc::text_generation();
      text_frame_ = frame;
    }
    pixels = text_.data();
    pitch = size_t(width);
  }
  if (!have_colours_ || text != text_colours_ ||
      (!text && pc::dac_generation() != dac_generation_)) {
    uint8_t rgb[768] = {};
    if (text) {
      std::memcpy(rgb, pc::text_colors, sizeof pc::text_colors);
    } else {
      pc::dac_read_all(rgb);
      // Repeats the top two of six bits below them, so the range stays full: 63 becomes 252 | 3 =
      // 255, 32 becomes 128 | 2 = 130.
      for (uint8_t& v : rgb) v = uint8_t(((v & 63) << 2) | ((v & 63) >> 4));
    }
    // A moved generation alone does not make the rows new; the colours must really differ.
    if (!have_colours_ || std::memcmp(rgb, rgb_, sizeof rgb) != 0) {
      std::memcpy(rgb_, rgb, sizeof rgb);
      fresh = true;
    }
    dac_generation_ = pc::dac_generation();
    text_colours_ = text;
    have_colours_ = true;
  }

  changed_.clear();
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + size_t(y) * pitch;
    uint8_t* kept = copy_.data() + size_t(y) * width;
    if (!fresh && !all && std::memcmp(row, kept, size_t(width)) == 0) continue;
    std::memcpy(kept, row, size_t(width));
    // Both ends of a run are inclusive: changed rows 3, 4 and 7 give {3, 4} and {7, 7}.
    if (!changed_.empty() && changed_.back().second == y - 1) {
      changed_.back().second = y;
    } else {
      changed_.push_back({y, y});
    }
  }
  return fresh;
}

}  // namespace host
