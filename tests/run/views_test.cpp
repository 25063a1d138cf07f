// The colour-vision views on the game's own palette: under the simulation of the matching
// colour vision (Machado, Oliveira and Fernandes 2009, severity 1, in linear light), and
// the high-contrast view under normal vision, every state of a piece must stand out.
#include "run/views.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "game/colors.h"
#include "game/layout.h"
#include "pc/pc.h"
#include "run/screen.h"
#include "support/machine.h"

namespace {

using host::View;
using Matrix = double[3][3];

const Matrix simulations[] = {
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
const Matrix& simulation(View v) {
  return simulations[v == View::high_contrast ? 0 : int(v)];
}

// Relative luminance of an 8-bit colour as the eye of the simulation sees it.
double seen_luminance(const uint8_t* rgb, const Matrix& sim) {
  double c[3], weights[3] = {0.2126, 0.7152, 0.0722}, l = 0;
  for (int k = 0; k < 3; ++k) c[k] = host::srgb_to_linear(rgb[k] / 255.0);
  for (int k = 0; k < 3; ++k)
    l += weights[k] * std::clamp(sim[k][0] * c[0] + sim[k][1] * c[1] + sim[k][2] * c[2], 0.0, 1.0);
  return l;
}

double contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// The game's palette of play as the window shows it, for boards of map_size: loaded into
// the DAC, taken as hosts take it.
void shown_palette(int16_t size, uint8_t rgb[768]) {
  test::Machine machine;
  pc::bios_set_mode(0x13);
  map_size = size;
  init_colors();
  gfx_set_palette(show_pal);
  host::ScreenCopy copy;
  copy.take(0);
  std::copy_n(copy.rgb(), 768, rgb);
}

// Every pair of colours that tells the player something, in every view under its colour
// vision, for the fire ramps of the smallest to the largest boards: a table like the
// player's guide's.
TEST(Views, EveryPairThatCarriesMeaningIsThreeToOneApart) {
  struct Pair {
    const char* what;
    std::vector<uint8_t> a;  // the least of these against b counts
    uint8_t b;
    double least;  // in the views; the normal one keeps the game's own colours
  };
  const Pair pairs[] = {
      {"path / board", {color_path, color_path_light, color_path_dark}, color_green, 3},
      {"unburnt / burnt path", {color_path, color_path_light, color_path_dark}, color_ash, 3},
      {"fire front / board", {color_front}, color_green, 3},
      {"selected / board", {color_selected}, color_green, 3},
      {"path / selected", {color_path, color_path_light, color_path_dark}, color_selected, 3},
      {"burnt path / board", {color_ash}, color_green, 1.5},  // stays visible
  };
  std::printf("%-13s", "view");
  for (const Pair& p : pairs) std::printf(" | %s", p.what);
  std::printf("\n");
  for (int16_t size : {14, 22, 34}) {
    uint8_t game[768];
    shown_palette(size, game);
    for (int v = 0; v < host::view_count; ++v) {
      View view = View(v);
      SCOPED_TRACE(testing::Message() << host::view_name(view) << ", map size " << size);
      uint8_t shown[768];
      host::apply_view(view, game, shown, 256);
      const Matrix& sim = simulation(view);
      auto seen = [&](uint8_t i) { return seen_luminance(shown + 3 * i, sim); };
      if (size == 14) std::printf("%-13s", host::view_name(view));
      for (const Pair& p : pairs) {
        double least = 100;
        for (uint8_t a : p.a) least = std::min(least, contrast(seen(a), seen(p.b)));
        if (size == 14) std::printf(" | %.2f", least);
        if (view != View::normal) {
          EXPECT_GE(least, p.least) << p.what;
        }
      }
      if (size == 14) std::printf("\n");
      if (view == View::normal) {
        EXPECT_TRUE(std::equal(game, game + 768, shown)) << "the game's own colours";
      }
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
