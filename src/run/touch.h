// Aim and lift: how a host turns the fingers on its picture into direct pointing. A finger
// points while it is down (a move, no button), so the selection follows it, and acts only
// where it lifts (a press and a release there). A finger that lands or lifts off the
// picture, a gesture that a second finger touched and a cancelled one act on nothing; on
// the picture the game itself ignores a press on nothing it can select.
#pragma once

#include <cstdint>
#include <functional>

namespace host {

class Touch {
 public:
  // Where the pointing goes: pc::post_mouse_point by default.
  using Post = std::function<void(int16_t x, int16_t y, uint16_t buttons)>;
  explicit Touch(Post post = nullptr);

  // A finger, named by an id of the host's, at (x, y) in pixels of the mode; on_picture:
  // that place lies on the picture (on_picture() below). Each returns whether a finger
  // aims at the picture now (the time to show a magnifier).
  bool down(int32_t finger, int16_t x, int16_t y, bool on_picture);
  bool move(int32_t finger, int16_t x, int16_t y, bool on_picture);
  bool up(int32_t finger, int16_t x, int16_t y, bool on_picture);
  void cancel(int32_t finger);  // the host lost the finger: it acts on nothing

  bool aiming() const { return aiming_ >= 0 && !spoilt_ && on_picture_; }

 private:
  bool lift(int32_t finger);  // false for a finger that is not down

  static constexpr int max_fingers = 10;
  Post post_;
  int32_t fingers_[max_fingers] = {};
  int count_ = 0;        // fingers down
  int32_t aiming_ = -1;  // the first finger of the gesture while it is down; -1 none
  bool spoilt_ = false;  // a second finger touched, or the first was cancelled
  bool on_picture_ = false;
};

// The place lies on what the adapter shows, in a graphics mode.
bool on_picture(int x, int y);

}  // namespace host
