#include "run/touch.h"

#include <algorithm>
#include <utility>

#include "pc/pc.h"

namespace host {

Touch::Touch(Post post) : post_(post ? std::move(post) : Post(pc::post_mouse_point)) {}

bool Touch::down(int32_t finger, int16_t x, int16_t y, bool on_picture) {
  if (std::find(fingers_, fingers_ + count_, finger) != fingers_ + count_) return aiming();
  if (count_ == max_fingers) {
    spoilt_ = true;
    return false;
  }
  fingers_[count_++] = finger;
  if (count_ > 1) {
    spoilt_ = true;  // the whole gesture, until every finger is up
    return false;
  }
  // A gesture aims only from a finger that lands on the picture.
  aiming_ = on_picture ? finger : -1;
  spoilt_ = false;
  return move(finger, x, y, on_picture);
}

bool Touch::move(int32_t finger, int16_t x, int16_t y, bool on_picture) {
  if (finger != aiming_ || spoilt_) return false;
  on_picture_ = on_picture;
  // Off the picture the selection stays where the finger left it.
  if (on_picture) post_(x, y, 0);
  return aiming();
}

bool Touch::up(int32_t finger, int16_t x, int16_t y, bool on_picture) {
  const bool acts = finger == aiming_ && !spoilt_ && on_picture;
  if (!lift(finger)) return false;
  if (acts) {
    post_(x, y, pc::mouse_button_bit(0, true));
    post_(x, y, pc::mouse_button_bit(0, false));
  }
  return false;
}

void Touch::cancel(int32_t finger) {
  if (finger == aiming_) spoilt_ = true;
  lift(finger);
}

bool Touch::lift(int32_t finger) {
  int32_t* at = std::find(fingers_, fingers_ + count_, finger);
  if (at == fingers_ + count_) return false;
  std::copy(at + 1, fingers_ + count_, at);
  count_--;
  if (finger == aiming_) aiming_ = -1;
  on_picture_ = false;
  return true;
}

bool on_picture(int x, int y) {
  const pc::Screen s = pc::screen();
  return s.graphics && x >= 0 && y >= 0 && x < s.width && y < s.height;
}

}  // namespace host
