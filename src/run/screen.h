// What the adapter shows, as a host presents it: the current mode's pixels as colour
// numbers with their 256 colours, or the text screen's picture with the text colours.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace host {

// A copy of the screen, taken again and again; each take says what changed since the last.
class ScreenCopy {
 public:
  struct Change {
    bool anew = false;  // another size or mode, or other colours: every pixel to draw
    std::vector<std::pair<int, int>> rows;  // the runs of rows (first, last) that changed
  };

  // The screen as shown after us microseconds (the text cursor blinks by them); all: every
  // row counts as changed.
  const Change& take(uint64_t us, bool all = false);

  int width() const { return width_; }
  int height() const { return height_; }
  bool text() const { return text_; }
  const uint8_t* pixels() const { return pixels_.data(); }  // width x height, row by row
  const uint8_t* rgb() const { return rgb_; }               // 256 colours, 8-bit RGB

 private:
  Change change_;
  int width_ = 0, height_ = 0;
  bool text_ = false;
  uint32_t mode_generation_ = 0, dac_generation_ = 0, text_generation_ = 0, text_frame_ = 0;
  bool taken_ = false;
  std::vector<uint8_t> pixels_, text_picture_;
  uint8_t rgb_[768] = {};
};

}  // namespace host
