// The gamepad's typing: what each press sends as scan codes.
#include "run/pad_typing.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using host::PadControl;
using Codes = std::vector<uint8_t>;

const Codes backspace{0x0E, 0x8E}, enter{0x1C, 0x9C}, space{0x39, 0xB9};
Codes upper(uint8_t key) {  // the letter inside Shift
  return {0x2A, key, uint8_t(key | 0x80), 0xAA};
}

TEST(PadTyping, ChoosesAtTheCursorKeepsErasesAndEnds) {
  host::PadTyping pad;
  Codes codes;
  EXPECT_FALSE(pad.press(PadControl::up, &codes)) << "the arrow, until North turns typing on";
  EXPECT_TRUE(pad.press(PadControl::north, &codes));
  EXPECT_TRUE(codes.empty());
  struct Step {
    PadControl control;
    Codes codes;
  };
  auto then = [](Codes a, const Codes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Step steps[] = {
      {PadControl::up, upper(0x1E)},                      // A at the cursor
      {PadControl::up, then(backspace, upper(0x30))},     // B in its place
      {PadControl::down, then(backspace, upper(0x1E))},   // A again
      {PadControl::down, then(backspace, {0x0A, 0x8A})},  // round to 9
      {PadControl::right, {}},                            // kept
      {PadControl::right, space},                         // nothing chosen: a space
      {PadControl::down, {0x0A, 0x8A}},                   // a new place starts from the end
      {PadControl::east, backspace},                      // erased
      {PadControl::left, backspace},                      // and the space before
      {PadControl::back, {}},                             // nothing else types
      {PadControl::start, enter},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(int(s.control));
    codes.clear();
    EXPECT_TRUE(pad.press(s.control, &codes));
    EXPECT_EQ(codes, s.codes);
  }
  EXPECT_FALSE(pad.on()) << "Enter ends typing";
  EXPECT_FALSE(pad.press(PadControl::south, &codes));
  pad.press(PadControl::north, &codes);
  pad.press(PadControl::north, &codes);
  EXPECT_FALSE(pad.on()) << "North again ends it";
}

}  // namespace
