/*
 * Checks how a row of pixels is stretched or shrunk. Each output pixel has a tap: a source index
 * and the weight, in 256ths, of the source pixel after it. Two tests examine the taps alone; the
 * last checks the blending of packed colours, then sends palette indices through taps and palette
 * together.
 */
#include "host/sdl/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using sdlhost::Tap;

TEST(Scale, WholeFactorsAreSharp) {
  for (auto [source, factor] : {std::pair{320, 1}, {320, 3}, {200, 4}, {1280, 1}}) {
    SCOPED_TRACE(testing::Message() << source << " x" << factor);
    std::vector<Tap> taps = sdlhost::sharp_taps(source, source * factor);
    for (int o = 0; o < source * factor; ++o) {
      ASSERT_EQ(taps[o].index, o / factor) << o;
      ASSERT_EQ(taps[o].weight, 0u) << o;
    }
  }
}

// Between whole factors every source pixel still shows, as evenly as the sizes allow, and
// only pixels on a boundary between two source pixels are blended.
TEST(Scale, OtherSizesShowEveryPixelEvenly) {
  const std::pair<int, int> cases[] = {{200, 720},  {320, 1440}, {1280, 1365},
                                       {200, 1080}, {480, 500},  {320, 100}};
  for (auto [source, target] : cases) {
    SCOPED_TRACE(testing::Message() << source << " to " << target);
    std::vector<Tap> taps = sdlhost::sharp_taps(source, target);
    std::vector<int> pure(source);
    for (int o = 0; o < target; ++o) {
      ASSERT_GE(taps[o].index, 0);
      // A nonzero weight also reads the pixel at index + 1, so that one must exist too; the last
      // source pixel can only stand unblended.
      ASSERT_LT(taps[o].index + (taps[o].weight ? 1 : 0), source);
      if (o > 0) {
        ASSERT_GE(taps[o].index, taps[o - 1].index) << o;
      }
      if (taps[o].weight == 0) ++pure[taps[o].index];
    }
    if (target < source) continue;  // shrinking drops pixels
    int most = *std::max_element(pure.begin(), pure.end());
    int least = *std::min_element(pure.begin(), pure.end());
    // For 200 to 720 this asks for 720 / 200 - 1 = 2 unblended pixels each; for 480 to 500 it asks
    // for 0.
    EXPECT_GE(least, target / source - 1) << "every source pixel shows in full";
    EXPECT_LE(most - least, 2);
    int blended = int(std::count_if(taps.begin(), taps.end(), [](Tap t) { return t.weight; }));
    EXPECT_LE(blended, source - 1) << "at most one blended pixel per boundary";
  }
}

TEST(Scale, RowsBlendPerChannel) {
  EXPECT_EQ(sdlhost::blend(0xFF0000, 0x0000FF, 128), 0x7F007Fu);
  EXPECT_EQ(sdlhost::blend(0xFF102030, 0xFF102030, 77), 0xFF102030u);
  // Weight 255 falls just short of the second colour: 255 * 255 / 256 rounds down to 254, 0xFE.
  EXPECT_EQ(sdlhost::blend(0x00000000, 0xFFFFFFFF, 255), 0xFEFEFEFEu);

  const uint8_t row[] = {1, 2};
  uint32_t colours[256] = {};
  colours[1] = 0x000000;
  colours[2] = 0xFFFFFF;
  // Each source pixel covers 1.5 outputs, so the middle one takes weight 128, and 255 * 128 / 256
  // rounds down to 0x7F.
  std::vector<Tap> taps = sdlhost::sharp_taps(2, 3);  // the middle pixel straddles both
  uint32_t out[3];
  sdlhost::scale_row(row, colours, taps, out);
  EXPECT_EQ(out[0], 0x000000u);
  EXPECT_EQ(out[1], 0x7F7F7Fu);
  EXPECT_EQ(out[2], 0xFFFFFFu);
}

}  // namespace
