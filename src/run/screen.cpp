/*
 * Turns the adapter's current screen into colour numbers and a palette, and finds the rows that
 * differ from the last take. Generation counters tell when the text picture or the colours must be
 * fetched again. The kept pixels are both the result handed out and the reference for the next
 * comparison.
 */
#include "run/screen.h"

#include <cstring>

#include "pc/pc.h"

namespace host {

// The reference returned is to a member that the next take overwrites.
const ScreenCopy::Change& ScreenCopy::take(uint64_t us, bool all) {
  pc::Screen s = pc::screen();
  bool text = !s.graphics;
  int width = text ? pc::text_width : s.width, height = text ? pc::text_height : s.height;
  change_.anew = !taken_ || text != text_ || width != width_ || height != height_ ||
                 pc::mode_generation() != mode_generation_;
  if (change_.anew) {
    width_ = width;
    height_ = height;
    text_ = text;
    mode_generation_ = pc::mode_generation();
    pixels_.assign(size_t(width) * height, 0);
    text_picture_.clear();
  }

  const uint8_t* from = s.pixels;
  size_t pitch = s.pitch;
  if (text) {
    // Drawn again when it changed or the cursor may have blinked.
    auto frame = uint32_t(us * pc::text_refresh_hz / 1000000);
    // The blink is checked in steps of 8 refreshes: going from frame 7 to 8 draws again, from 8 to
    // 9 does not.
    if (text_picture_.empty() || pc::text_generation() != text_generation_ ||
        frame / 8 != text_frame_ / 8) {
      text_picture_.resize(pixels_.size());
      pc::text_draw(text_picture_.data(), size_t(width), frame);
      text_generation_ = pc::text_generation();
      text_frame_ = frame;
    }
    from = text_picture_.data();
    pitch = size_t(width);
  }

  if (change_.anew || (!text && pc::dac_generation() != dac_generation_)) {
    uint8_t rgb[768] = {};
    if (text) {
      std::memcpy(rgb, pc::text_colors, sizeof pc::text_colors);
    } else {
      pc::dac_read_all(rgb);
      for (uint8_t& v : rgb) v = uint8_t(((v & 63) << 2) | ((v & 63) >> 4));
    }
    // A DAC write that leaves the colours equal does not cost a full redraw.
    if (std::memcmp(rgb, rgb_, sizeof rgb) != 0) {
      std::memcpy(rgb_, rgb, sizeof rgb);
      change_.anew = true;
    }
    dac_generation_ = pc::dac_generation();
  }
  taken_ = true;

  change_.rows.clear();
  all = all || change_.anew;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = from + size_t(y) * pitch;
    uint8_t* kept = pixels_.data() + size_t(y) * width;
    if (!all && std::memcmp(row, kept, size_t(width)) == 0) continue;
    std::memcpy(kept, row, size_t(width));
    // Changed rows 3, 4 and 7 give the runs (3, 4) and (7, 7).
    if (!change_.rows.empty() && change_.rows.back().second == y - 1) {
      change_.rows.back().second = y;
    } else {
      change_.rows.push_back({y, y});
    }
  }
  return change_;
}

}  // namespace host
