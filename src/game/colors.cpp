/*
 * Builds the palettes and pixel tables that let the game change its picture by colour index.
 * init_colors completes show_pal first, then derives hide_pal from it by painting pieces and fire
 * board green. The tables move pixels between the same indices, and the fire ramp's length follows
 * map_size, which must therefore be set beforehand.
 */
#include "game/colors.h"

#include <algorithm>

#include "game/layout.h"
#include "pc/pc.h"

PALETTE show_pal;
PALETTE hide_pal;
RMW_TABLE highlight;
RMW_TABLE unhighlight;
RMW_TABLE ignite;
RMW_TABLE burn;

namespace {
const pc::FreshAtBoot fresh([] {
  pc::make_fresh(show_pal, hide_pal, highlight, unhighlight, ignite, burn);
});
}  // namespace

namespace {

struct PlanEntry {
  uint8_t index, red, green, blue;
};

// Ascending index order.
constexpr PlanEntry plan[] = {
    {1, 120, 0, 0},    {2, 255, 255, 255}, {16, 120, 120, 120}, {17, 160, 160, 160},
    {18, 70, 70, 70},  {19, 0, 0, 0},      {20, 255, 255, 255}, {21, 160, 20, 20},
    {22, 210, 40, 40}, {23, 110, 0, 0},    {32, 0, 120, 0},     {33, 40, 170, 40},
    {34, 0, 90, 0},    {35, 0, 200, 0},    {48, 150, 0, 0},     {49, 200, 50, 50},
    {50, 100, 0, 0},   {63, 50, 50, 30},
};

}  // namespace

void init_colors() {
  // Black first, so that indices absent from the plan have a defined colour.
  for (COLOR& c : show_pal) gfx_make_color(0, 0, 0, &c);
  for (const PlanEntry& e : plan) gfx_make_color(e.red, e.green, e.blue, &show_pal[e.index]);

  // Fire ramp, signed 16-bit with truncating division: yellow to a dull brown.
  const int16_t n = static_cast<int16_t>(map_size / 2);
  // With map_size 14, n is 7: the ramp runs from (250, 250, 0) at index 64 to (78, 50, 25) at 70.
  // Green reaches its floor of 50 halfway, while red keeps falling.
  for (int16_t j = 0; j < n; ++j) {
    const int16_t red = static_cast<int16_t>((n - j) * 200 / n + 50);
    const int16_t green = static_cast<int16_t>(std::max(0, n - 2 * j) * 200 / n + 50);
    const int16_t blue = static_cast<int16_t>(j * 30 / n);
    gfx_make_color(static_cast<uint16_t>(red), static_cast<uint16_t>(green),
                   static_cast<uint16_t>(blue), &show_pal[color_fire + j]);
  }

  // Everything of a piece or the fire, and one entry past the ramp, looks like the board.
  gfx_copy_palette(show_pal, hide_pal);
  const COLOR board_green = show_pal[color_green];
  for (uint8_t i : {color_selected, color_path, color_path_light, color_path_dark, color_ash})
    hide_pal[i] = board_green;
  for (int16_t i = color_fire; i <= color_fire + n; ++i) hide_pal[i] = board_green;

  // Starts each table as the identity, so pixels without an entry below pass through unchanged;
  // ignite relies on this to leave ash and burning pixels alone.
  for (int v = 0; v < 256; ++v)
    highlight[v] = unhighlight[v] = ignite[v] = burn[v] = static_cast<uint8_t>(v);
  highlight[color_green] = color_selected;
  highlight[color_grey] = 21;
  highlight[color_light] = 22;
  highlight[color_dark] = 23;
  // The exact reverse of highlight; an entry changed in one must change in the other, or
  // deselecting leaves stray colours.
  unhighlight[color_selected] = color_green;
  unhighlight[21] = color_grey;
  unhighlight[22] = color_light;
  unhighlight[23] = color_dark;
  ignite[color_path] = color_fire;
  ignite[color_path_light] = color_fire;
  ignite[color_path_dark] = color_fire;
  // With n = 7, 64 steps to 65 and so on up to 70, which becomes ash: a pixel burns for seven
  // steps. Ash is 63, just below the range the fire step looks for.
  for (int16_t i = 0; i <= n - 2; ++i)
    burn[color_fire + i] = static_cast<uint8_t>(color_fire + 1 + i);
  if (n > 0) burn[color_fire + n - 1] = color_ash;
}
