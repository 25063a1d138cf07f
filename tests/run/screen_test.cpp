// The copy of the screen that hosts present from: what changed between takes.
#include "run/screen.h"

#include <gtest/gtest.h>

#include "support/machine.h"

namespace {

using Rows = std::vector<std::pair<int, int>>;

// The DAC takes the index first, then red, green and blue through one port, so the order of the
// writes matters. The values are 6-bit, 0 to 63.
void set_dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  pc::outp(0x3C8, index);
  pc::outp(0x3C9, r);
  pc::outp(0x3C9, g);
  pc::outp(0x3C9, b);
}

TEST(ScreenCopy, GraphicsRowsThatChangedAndColoursThatChanged) {
  test::Machine m;
  pc::bios_set_mode(0x13);
  host::ScreenCopy copy;
  auto c = copy.take(0);
  EXPECT_TRUE(c.anew);
  EXPECT_EQ(c.rows, (Rows{{0, 199}}));
  EXPECT_EQ(copy.width(), 320);
  EXPECT_EQ(copy.height(), 200);
  EXPECT_FALSE(copy.text());

  c = copy.take(0);
  EXPECT_FALSE(c.anew);
  EXPECT_TRUE(c.rows.empty()) << "nothing changed";

  uint8_t* screen = pc::real_ptr(0xA000, 0);
  screen[5 * 320 + 7] = 9;
  screen[6 * 320] = 9;
  screen[9 * 320 + 319] = 9;
  c = copy.take(0);
  // A range is its first and last row, both included: 5 and 6 touch and become one, 9 stands
  // alone.
  EXPECT_EQ(c.rows, (Rows{{5, 6}, {9, 9}}));
  EXPECT_EQ(copy.pixels()[5 * 320 + 7], 9);

  set_dac(9, 0, 0, 0);  // written, but the same colour
  EXPECT_FALSE(copy.take(0).anew);
  set_dac(9, 63, 32, 1);
  c = copy.take(0);
  EXPECT_TRUE(c.anew);
  // One changed colour makes every row count as changed, though no pixel was written. Colour 9 is
  // at byte 27; 32 widens to 32 * 4 + 32 / 16 = 130.
  EXPECT_EQ(c.rows, (Rows{{0, 199}}));
  EXPECT_EQ(copy.rgb()[27], 255);
  EXPECT_EQ(copy.rgb()[28], 130);  // 6-bit 32 widened
  EXPECT_EQ(copy.rgb()[29], 4);

  c = copy.take(0, true);
  EXPECT_FALSE(c.anew);
  EXPECT_EQ(c.rows, (Rows{{0, 199}})) << "every row when asked";
}

TEST(ScreenCopy, TextScreenAndItsBlinkingCursor) {
  test::Machine m;
  pc::bios_set_mode(0x13);
  host::ScreenCopy copy;
  copy.take(0);
  pc::bios_set_mode(0x03);
  auto c = copy.take(0);
  EXPECT_TRUE(c.anew);
  EXPECT_TRUE(copy.text());
  EXPECT_EQ(copy.width(), 640);
  EXPECT_EQ(copy.height(), 350);
  EXPECT_EQ(copy.rgb()[7 * 3], 0xAA) << "the text colours";
  EXPECT_EQ(copy.pixels()[12 * 640], 7) << "the cursor at home";

  pc::dos_write("\nx");
  c = copy.take(0);
  EXPECT_EQ(c.rows, (Rows{{12, 13}, {18, 24}, {26, 27}})) << "the cursor left row 0; an x in row 1";
  // Rounded up, so that eight of these reach the eighth frame, where the cursor turns, while seven
  // stay before it.
  const uint64_t frame_us = 1000000 / pc::text_refresh_hz + 1;
  EXPECT_TRUE(copy.take(7 * frame_us).rows.empty());
  EXPECT_EQ(copy.take(8 * frame_us).rows, (Rows{{26, 27}})) << "the cursor off";
  EXPECT_EQ(copy.take(16 * frame_us).rows, (Rows{{26, 27}})) << "and on again";
}

}  // namespace
