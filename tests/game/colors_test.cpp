/*
 * Checks the palettes and the 256-entry remapping tables that init_colors builds from the global
 * map_size. Each test calls build first, then compares entries with expected values, including
 * those that must stay unchanged. The last test also sends hide_pal through gfx_set_palette and
 * reads it back from the adapter.
 */
#include "game/colors.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "game/layout.h"
#include "gfx/gfx.h"
#include "pc/pc.h"
#include "support/machine.h"

namespace {

using Rgb = std::tuple<int, int, int>;

Rgb rgb(const COLOR& c) {
  return {c.red, c.green, c.blue};
}

// Entries that do not depend on the block size; apart from the ramp, an index missing here must be
// black.
const std::map<int, Rgb> plan = {
    {1, {120, 0, 0}},    {2, {255, 255, 255}}, {16, {120, 120, 120}}, {17, {160, 160, 160}},
    {18, {70, 70, 70}},  {19, {0, 0, 0}},      {20, {255, 255, 255}}, {21, {160, 20, 20}},
    {22, {210, 40, 40}}, {23, {110, 0, 0}},    {32, {0, 120, 0}},     {33, {40, 170, 40}},
    {34, {0, 90, 0}},    {35, {0, 200, 0}},    {48, {150, 0, 0}},     {49, {200, 50, 50}},
    {50, {100, 0, 0}},   {63, {50, 50, 30}},
};

// map_size has to be set before init_colors, because the length of the ramp follows from it.
void build(int16_t size) {
  map_size = size;
  init_colors();
}

TEST(Colors, ShowPaletteHoldsThePlanAndTheRampElseBlack) {
  build(14);
  const std::map<int, Rgb> ramp = {{64, {250, 250, 0}}, {65, {221, 192, 4}}, {66, {192, 135, 8}},
                                   {67, {164, 78, 12}}, {68, {135, 50, 17}}, {69, {107, 50, 21}},
                                   {70, {78, 50, 25}}};
  for (int i = 0; i < 256; ++i) {
    Rgb want{0, 0, 0};
    if (plan.count(i)) want = plan.at(i);
    if (ramp.count(i)) want = ramp.at(i);
    EXPECT_EQ(rgb(show_pal[i]), want) << "entry " << i;
  }
}

TEST(Colors, RampFollowsTheBlockSize) {
  build(21);  // n = 10
  // Over n entries red falls by 200, green by 400 but not below 50, and blue rises by 30. Entry 67
  // is step 3 of 10: 250 - 60, 250 - 120 and 9.
  EXPECT_EQ(rgb(show_pal[64]), Rgb(250, 250, 0));
  EXPECT_EQ(rgb(show_pal[67]), Rgb(190, 130, 9));
  EXPECT_EQ(rgb(show_pal[69]), Rgb(150, 50, 15));
  EXPECT_EQ(rgb(show_pal[73]), Rgb(70, 50, 27));
  EXPECT_EQ(rgb(show_pal[74]), Rgb(0, 0, 0));
  EXPECT_EQ(burn[72], 73);
  EXPECT_EQ(burn[73], 63);
  EXPECT_EQ(burn[74], 74);
}

TEST(Colors, BurnAdvancesAlongTheRampToAsh) {
  build(14);
  for (int v = 0; v < 256; ++v) {
    const int want = v >= 64 && v <= 69 ? v + 1 : v == 70 ? 63 : v;
    EXPECT_EQ(burn[v], want) << v;
  }
}

TEST(Colors, IgniteLightsOnlyUnburntPath) {
  build(14);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(ignite[v], v >= 48 && v <= 50 ? 64 : v) << v;
}

TEST(Colors, HighlightAndUnhighlightUndoEachOther) {
  build(14);
  const std::map<int, int> marked = {{32, 35}, {16, 21}, {17, 22}, {18, 23}};
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(highlight[v], marked.count(v) ? marked.at(v) : v) << v;
    const bool is_mark = v == 21 || v == 22 || v == 23 || v == 35;
    // highlight leaves a mark value alone but unhighlight changes it (35 stays 35, then becomes
    // 32), so the round trip holds only for the other values.
    if (!is_mark) {
      EXPECT_EQ(unhighlight[highlight[v]], v) << v;
    }
    if (is_mark) {
      EXPECT_NE(unhighlight[v], v) << v;
    }
  }
}

TEST(Colors, HiddenPaletteReachesTheAdapterWithPiecesAsBoardGreen) {
  test::Machine machine;
  build(14);
  gfx_set_palette(hide_pal);
  uint8_t dac[768];
  pc::dac_read_all(dac);
  for (int i = 0; i < 256; ++i) {
    // For block size 14 the ramp ends at 70, yet 71 is hidden as well.
    const bool hidden = i == 35 || (i >= 48 && i <= 50) || (i >= 63 && i <= 71);
    const COLOR& c = hidden ? show_pal[32] : show_pal[i];
    EXPECT_EQ(Rgb(dac[3 * i], dac[3 * i + 1], dac[3 * i + 2]),
              Rgb(c.red >> 2, c.green >> 2, c.blue >> 2))
        << "entry " << i;
  }
  EXPECT_EQ(Rgb(dac[3 * 32], dac[3 * 32 + 1], dac[3 * 32 + 2]), Rgb(0, 30, 0));
}

}  // namespace
