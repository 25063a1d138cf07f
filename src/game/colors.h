// The game's colour plan: the two palettes and the four pixel tables.
#pragma once

#include "gfx/gfx.h"

// Colour indices.
constexpr uint8_t color_caption = 1;  // dark red captions
constexpr uint8_t color_grey = 16;    // screen background, button face
constexpr uint8_t color_light = 17;   // light frame edge
constexpr uint8_t color_dark = 18;    // dark frame edge
constexpr uint8_t color_inside = 19;  // inside of text boxes
constexpr uint8_t color_text = 20;    // text and hot keys
constexpr uint8_t color_green = 32;   // board background
constexpr uint8_t color_green_light = 33;
constexpr uint8_t color_green_dark = 34;
constexpr uint8_t color_selected = 35;  // background of the selected piece
constexpr uint8_t color_path = 48;      // unburnt path
constexpr uint8_t color_path_light = 49;
constexpr uint8_t color_path_dark = 50;
constexpr uint8_t color_ash = 63;    // burnt out
constexpr uint8_t color_fire = 64;   // just caught fire
constexpr uint8_t color_front = 65;  // the spreading front

extern PALETTE show_pal;  // normal display
extern PALETTE hide_pal;  // pieces and fire shown as empty green
extern RMW_TABLE highlight;
extern RMW_TABLE unhighlight;
extern RMW_TABLE ignite;  // unburnt path -> fire
extern RMW_TABLE burn;    // one fire step along the ramp, the last step -> ash

// Builds all six from map_size (the fire ramp has map_size / 2 colours).
void init_colors();
