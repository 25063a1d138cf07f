// What a host with a screen shows, and what changed since it last looked: the graphics
// mode's pixels, or the text screen drawn with its blinking cursor, as colour numbers with
// the 256 colours (8-bit RGB) to show them in.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace host {

class ShownScreen {
 public:
  // Copies the adapter's picture as it is at now_us (the time the text cursor blinks by).
  // True when the picture's size, its mode or its colours changed: every row is then new.
  // changed() holds the runs of rows that differ from the copy before, every row when this
  // returns true or when all is asked for.
  bool take(uint64_t now_us, bool all);

  int width() const { return width_; }
  int height() const { return height_; }
  const uint8_t* pixels() const { return copy_.data(); }  // width x height colour numbers
  const uint8_t* rgb() const { return rgb_; }             // 256 colours, 3 bytes each
  const std::vector<std::pair<int, int>>& changed() const { return changed_; }

 private:
  int width_ = 0, height_ = 0;
  uint32_t mode_generation_ = 0;
  std::vector<uint8_t> copy_;
  std::vector<std::pair<int, int>> changed_;
  std::vector<uint8_t> text_;                      // the text screen's picture
  uint32_t text_generation_ = 0, text_frame_ = 0;  // what it shows
  bool text_colours_ = false;                      // rgb_ holds the text colours
  uint32_t dac_generation_ = 0;
  bool have_colours_ = false;
  uint8_t rgb_[768] = {};  // the DAC widened to 8 bits, or the text colours
};

}  // namespace host
