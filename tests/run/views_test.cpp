// The colour-vision views on the game's own palette: under the simulation of the matching
// colour vision (Machado, Oliveira and Fernandes 2009, severity 1, in linear light), the
// paths must stand out from the board's green by a contrast of at least 3:1.
#include "run/views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "game/colors.h"
#include "game/layout.h"
#include "pc/pc.h"
#include "run/screen.h"
#include "support/machine.h"

namespace {

using host::View;

const host::Matrix simulations[] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  // normal vision, for the normal and high-contrast views
    {{0.152286, 1.052583, -0.204868},
     {0.114503, 0.786281, 0.099216},
     {-0.003882, -0.048116, 1.051998}},  // protanopia
    {{0.367322, 0.860646, -0.227968},
     {0.280085, 0.672501, 0.047413},
     {-0.011820, 0.042940, 0.968881}},  // deuteranopia
    {{1.255528, -0.076749, -0.178779},
     {-0.078411, 0.930809, 0.147602},
     {0.004733, 0.691367, 0.303900}},  // tritanopia
};
const host::Matrix& simulation(View v) {
  return simulations[v == View::high_contrast ? 0 : int(v)];
}

// Relative luminance of an 8-bit colour as the eye of the simulation sees it.
double seen_luminance(const uint8_t* rgb, const host::Matrix& sim) {
  double c[3], weights[3] = {0.2126, 0.7152, 0.0722}, l = 0;
  for (int k = 0; k < 3; ++k) c[k] = host::srgb_to_linear(rgb[k] / 255.0);
  for (int k = 0; k < 3; ++k)
    l += weights[k] * std::clamp(sim[k][0] * c[0] + sim[k][1] * c[1] + sim[k][2] * c[2], 0.0, 1.0);
  return l;
}

double contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The game's palette of play as the window shows it: loaded into the DAC, taken as hosts
// take it.
void shown_palette(uint8_t rgb[768]) {
  test::Machine machine;
  pc::bios_set_mode(0x13);
  map_size = 14;
  init_colors();
  gfx_set_palette(show_pal);
  host::ScreenCopy copy;
  copy.take(0);
  std::copy_n(copy.rgb(), 768, rgb);
}

TEST(Views, PathsStandOutFromTheBoardUnderEachViewsSimulation) {
  uint8_t game[768];
  shown_palette(game);
  const uint8_t paths[] = {color_path, color_path_light, color_path_dark};
  for (int v = 0; v < host::view_count; ++v) {
    View view = View(v);
    SCOPED_TRACE(host::view_name(view));
    uint8_t shown[768];
    host::apply_view(view, game, shown, 256);
    const host::Matrix& sim = simulation(view);
    double board = seen_luminance(shown + 3 * color_green, sim);
    double least = 100;
    std::printf("%-13s", host::view_name(view));
    for (uint8_t p : paths) {
      double c = contrast(seen_luminance(shown + 3 * p, sim), board);
      least = std::min(least, c);
      std::printf("  path %d: %.2f:1", p, c);
    }
    double selected = 100;
    for (uint8_t p : paths)
      selected = std::min(selected, contrast(seen_luminance(shown + 3 * p, sim),
                                             seen_luminance(shown + 3 * color_selected, sim)));
    std::printf("  (selected piece: %.2f:1)\n", selected);
    if (view == View::normal) {
      EXPECT_LT(least, 2) << "the game's own colours, which the views are for";
    } else {
      EXPECT_GE(least, 3.0);
      EXPECT_GE(selected, 3.0);
    }
  }
}

// Greys, black and white stay as they are in every view, so the screens' frames and text
// keep their look; the game's own palette is never touched.
TEST(Views, NeutralColoursStayAndTheInputIsLeftAlone) {
  const uint8_t in[] = {0, 0, 0, 70, 70, 70, 120, 120, 120, 160, 160, 160, 255, 255, 255};
  for (int v = 0; v < host::view_count; ++v) {
    SCOPED_TRACE(host::view_name(View(v)));
    uint8_t out[sizeof in];
    host::apply_view(View(v), in, out, 5);
    for (size_t i = 0; i < sizeof in; ++i) EXPECT_NEAR(out[i], in[i], 1) << i;
    View back;
    ASSERT_TRUE(host::parse_view(host::view_name(View(v)), &back));
    EXPECT_EQ(back, View(v));
  }
  EXPECT_EQ(host::next_view(View::high_contrast), View::normal);
  View unchanged = View::tritanopia;
  EXPECT_FALSE(host::parse_view("Normal", &unchanged));
  EXPECT_EQ(unchanged, View::tritanopia);
}

}  // namespace
