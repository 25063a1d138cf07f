// Widgets: bevelled boxes, text boxes with a caption below, and hot-key buttons with a
// caption to the right. Records are plain data owned by the caller; nothing allocates.
// Set a widget up with its init_ operation, then place it by setting box.x and box.y.
#pragma once

#include <cstdint>

#include "gfx/gfx.h"

struct BOX {
  int16_t x;       // left column
  int16_t y;       // top row
  int16_t width;   // frame included
  int16_t height;  // frame included
  int16_t border;  // frame width; 0: no frame
  uint8_t fill_color;
  uint8_t top_right_color;
  uint8_t bottom_left_color;
};

struct TXTBOX {
  int16_t cols;         // characters per line
  int16_t rows;         // text lines
  const char* caption;  // printed centred under the box, or null
  int16_t font;
  int16_t text_dx;      // first character of a line, from box.x
  int16_t text_dy;      // reference row of line 0, from box.y
  int16_t caption_dx;   // from box.x
  int16_t caption_dy;   // reference row of the caption, from box.y
  int16_t full_height;  // box and caption together, from box.y
  BOX box;
  uint8_t text_color;
  uint8_t caption_color;
};

struct BUTTON {
  uint8_t hotkey;       // shown inside the box
  const char* caption;  // printed right of the box, or null
  int16_t font;
  int16_t key_dx;      // hot key column, from box.x
  int16_t key_dy;      // hot key reference row, from box.y
  int16_t caption_dx;  // from box.x
  int16_t caption_dy;  // from box.y
  int16_t full_width;  // box and caption together, from box.x
  BOX box;
  uint8_t key_color;
  uint8_t caption_color;
};

void init_box(BOX* box, int16_t x, int16_t y, int16_t width, int16_t height, int16_t border,
              uint8_t fill_color, uint8_t top_right_color, uint8_t bottom_left_color);
// The box is placed at (0, 0); an unknown font falls back to font 0.
void init_text_box(TXTBOX* tb, int16_t font, int16_t cols, int16_t rows, const char* caption,
                   uint8_t fill_color, uint8_t top_right_color, uint8_t bottom_left_color,
                   uint8_t text_color, uint8_t caption_color);
void init_button(BUTTON* button, int16_t font, uint8_t hotkey, const char* caption,
                 uint8_t fill_color, uint8_t top_right_color, uint8_t bottom_left_color,
                 uint8_t key_color, uint8_t caption_color);

void draw_box(const BOX* box);
void undraw_box(const BOX* box, uint8_t color);  // fills the whole area, frame included
void draw_txtbox(const TXTBOX* tb);              // box and caption; no text lines
void undraw_txtbox(const TXTBOX* tb, uint8_t color);
void draw_button(const BUTTON* button);
void undraw_button(const BUTTON* button, uint8_t color);
// Every pixel of the button's box through the table; the caption is left alone.
void rmw_button(const BUTTON* button, const uint8_t* table);
// 1 when the screen point (x, y) lies on the button: its box or its caption beside it.
int16_t button_hit(const BUTTON* button, int16_t x, int16_t y);
// Clears text line `line` and prints s in it, cut to cols characters and centred.
void print_in_box(TXTBOX* tb, const char* s, int16_t line);
