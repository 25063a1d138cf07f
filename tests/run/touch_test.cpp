/*
 * Plays scripted finger steps into host::Touch and compares the mouse events that come out,
 * written as words such as m10,20. run builds a Touch whose callback adds a word for an event,
 * then sends it the steps in order and notes after each whether it is aiming at the picture. The
 * cases pin down that a finger only moves the pointer while it is down, and that press and release
 * come together when it lifts on the picture, unless another finger or a cancel has spoiled the
 * gesture.
 */
#include "run/touch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/pc.h"

namespace {

// A finger's step: d down, m move, u up, c cancel; at a place on the picture or off it.
struct Step {
  char what;
  int32_t finger;
  int16_t x, y;
  bool on;
};

// What the game gets, one word each: m(ove), p(ress) or r(elease) with the place.
std::string run(const std::vector<Step>& steps, std::string* aims = nullptr) {
  std::string got;
  // Buttons of 0 mean a move alone; a mix of bits gives a question mark, which no expected text
  // has, so the case fails.
  host::Touch touch([&](int16_t x, int16_t y, uint16_t buttons) {
    const char* what = buttons == 0                                ? "m"
                       : buttons == pc::mouse_button_bit(0, true)  ? "p"
                       : buttons == pc::mouse_button_bit(0, false) ? "r"
                                                                   : "?";
    got += std::string(got.empty() ? "" : " ") + what + std::to_string(x) + "," + std::to_string(y);
  });
  for (const Step& s : steps) {
    // cancel answers nothing, so aiming stays false there, and the check below asks that
    // touch.aiming() agrees.
    bool aiming = false;
    switch (s.what) {
      case 'd':
        aiming = touch.down(s.finger, s.x, s.y, s.on);
        break;
      case 'm':
        aiming = touch.move(s.finger, s.x, s.y, s.on);
        break;
      case 'u':
        aiming = touch.up(s.finger, s.x, s.y, s.on);
        break;
      default:
        touch.cancel(s.finger);
    }
    EXPECT_EQ(aiming, touch.aiming());
    if (aims) *aims += aiming ? 'A' : '-';
  }
  return got;
}

TEST(Touch, AFingerPointsWhileDownAndActsOnlyWhereItLiftsOnThePicture) {
  const Step a = {'d', 7, 10, 20, true};
  auto at = [](char what, int16_t x, int16_t y, bool on = true, int32_t finger = 7) {
    return Step{what, finger, x, y, on};
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    const char* got;
    const char* aims;  // what each step answered: A aiming at the picture
  };
  // Off the picture no event comes, and the pointer stays where it was until the finger is back:
  // -1,20 is silent, then 5,6 gives m5,6. A lift answers -, and so does each step from the landing
  // of a second finger on. In the last case the second down at the same place sends no second
  // move.
  const Case cases[] = {
      {"down on A, lift on A", {a, at('u', 10, 20)}, "m10,20 p10,20 r10,20", "A-"},
      {"down on A, move to B, lift on B",
       {a, at('m', 11, 20), at('m', 30, 40), at('u', 30, 40)},
       "m10,20 m11,20 m30,40 p30,40 r30,40",
       "AAA-"},
      {"down on A, slide off the picture, lift",
       {a, at('m', 400, 20, false), at('u', 401, 20, false)},
       "m10,20",
       "A--"},
      {"off and back on: it acts where it lifts",
       {a, at('m', -1, 20, false), at('m', 5, 6), at('u', 5, 6)},
       "m10,20 m5,6 p5,6 r5,6",
       "A-A-"},
      {"down on A, a second finger, lift both",
       {a, at('d', 50, 50, true, 8), at('m', 12, 20), at('u', 12, 20), at('u', 50, 50, true, 8)},
       "m10,20",
       "A----"},
      {"the second finger lifts first: the first still acts on nothing",
       {a, at('d', 50, 50, true, 8), at('u', 50, 50, true, 8), at('u', 10, 20)},
       "m10,20",
       "A---"},
      {"cancelled: nothing; the next gesture acts again",
       {a, at('c', 0, 0), at('u', 10, 20), at('d', 3, 4), at('u', 3, 4)},
       "m10,20 m3,4 p3,4 r3,4",
       "A--A-"},
      {"landing off the picture never aims",
       {at('d', -5, 20, false), at('m', 10, 20), at('u', 10, 20)},
       "",
       "---"},
      {"a finger not down does nothing", {at('m', 10, 20), at('u', 10, 20)}, "", "--"},
      {"a repeated down of the same finger is one finger",
       {a, a, at('u', 10, 20)},
       "m10,20 p10,20 r10,20",
       "AA-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string aims;
    EXPECT_EQ(run(c.steps, &aims), c.got);
    EXPECT_EQ(aims, c.aims);
  }
}

TEST(Touch, MoreFingersThanItTracksSpoilTheGestureUntilAllAreUp) {
  std::vector<Step> steps = {{'d', 0, 1, 1, true}};
  for (int32_t f = 1; f < 20; f++) steps.push_back({'d', f, 1, 1, true});
  // Lifted in reverse, so finger 0, the one that pointed, is the last up and still must not press.
  // Only then can finger 30 start a gesture that acts.
  for (int32_t f = 19; f >= 0; f--) steps.push_back({'u', f, 1, 1, true});
  steps.push_back({'d', 30, 2, 2, true});
  steps.push_back({'u', 30, 2, 2, true});
  EXPECT_EQ(run(steps), "m1,1 m2,2 p2,2 r2,2");
}

}  // namespace
