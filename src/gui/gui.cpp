/*
 * Lays out and draws framed boxes, text boxes and hotkey buttons on top of the gfx primitives. The
 * init functions derive every size and offset from the font's cell and leave the widget at (0, 0);
 * the drawing functions add the offsets to the box position, so a widget is moved by changing
 * box.x and box.y alone. Captions are kept as pointers, so their strings must outlive the widget.
 * Printing switches the current gfx font when needed and does not switch it back.
 */
#include "gui/gui.h"

#include <cstring>

// Measures are signed 16-bit with truncating division; storing into int16_t wraps alike.

namespace {

// The widget's font, or font 0 when it is unknown (its number then becomes 0).
GFX_FONT lookup_font(int16_t* font) {
  const GFX_FONT* f = gfx_query_font(*font);
  if (!f) {
    *font = 0;
    f = gfx_query_font(0);
  }
  // If font 0 is missing too, a zeroed record is returned and all sizes derived from it become 0.
  return f ? *f : GFX_FONT{};
}

// Skips the switch when the font is already current. An unknown font falls back to font 0 without
// changing the widget's own number.
void select_font(int16_t font) {
  if (font != gfx_font.number && !gfx_use_font(font)) gfx_use_font(0);
}

// y is the reference row, with glyph tops cell_height rows above it. A character whose cell is not
// wholly inside the clip limits is left out, but x still advances, so the rest keep their places.
void print_at(int16_t x, int16_t y, const char* s, uint8_t color, int16_t font) {
  select_font(font);
  for (; *s; ++s) {
    gfx_set_char(x, y, static_cast<uint8_t>(*s), color);
    x = x + gfx_font.cell_width;
  }
}

int16_t length(const char* s) {
  return std::strlen(s);
}

}  // namespace

void init_box(BOX* box, int16_t x, int16_t y, int16_t width, int16_t height, int16_t border,
              uint8_t fill_color, uint8_t top_right_color, uint8_t bottom_left_color) {
  box->x = x;
  box->y = y;
  box->width = width;
  box->height = height;
  box->border = border;
  box->fill_color = fill_color;
  box->top_right_color = top_right_color;
  box->bottom_left_color = bottom_left_color;
}

void init_text_box(TXTBOX* tb, int16_t font, int16_t cols, int16_t rows, const char* caption,
                   uint8_t fill_color, uint8_t top_right_color, uint8_t bottom_left_color,
                   uint8_t text_color, uint8_t caption_color) {
  // lookup_font may set the parameter to 0, so the number stored below is the font actually
  // measured.
  const GFX_FONT f = lookup_font(&font);
  const int16_t cw = f.cell_width, ch = f.cell_height;
  tb->font = font;
  tb->cols = cols;
  tb->rows = rows;
  tb->caption = caption;
  tb->text_color = text_color;
  tb->caption_color = caption_color;
  // Margins, top and bottom too, are measured in cell widths.
  const int16_t margin = 5 * cw / 8;
  const int16_t border = 2 * cw / 8;
  // With an 8x16 cell, 20 columns and 2 rows, margin is 5, border 2, w = 160 + 10 = 170 and h = 32
  // + 10 = 42. The first text line then has its reference row at 5 + 16 = 21, and the caption at
  // 42 + 2 + 16 = 60.
  const int16_t w = cw * cols + 5 * cw / 4;
  const int16_t h = ch * rows + 5 * cw / 4;
  init_box(&tb->box, 0, 0, w, h, border, fill_color, top_right_color, bottom_left_color);
  tb->text_dx = margin;
  tb->text_dy = margin + ch;
  tb->caption_dy = h + border + ch;
  if (caption) {
    // Centres the caption under the box. Seven characters of width 8 under a width of 170 start at
    // (170 - 56) / 2 = 57; a caption wider than the box gives a negative offset and sticks out on
    // both sides.
    tb->caption_dx = (w - length(caption) * cw) / 2;
    tb->full_height = tb->caption_dy + 4 * cw / 8;
  } else {
    tb->caption_dx = 0;
    tb->full_height = h;
  }
}

void init_button(BUTTON* button, int16_t font, uint8_t hotkey, const char* caption,
                 uint8_t fill_color, uint8_t top_right_color, uint8_t bottom_left_color,
                 uint8_t key_color, uint8_t caption_color) {
  const GFX_FONT f = lookup_font(&font);
  const int16_t cw = f.cell_width, ch = f.cell_height;
  button->font = font;
  button->hotkey = hotkey;
  button->caption = caption;
  button->key_color = key_color;
  button->caption_color = caption_color;
  const int16_t margin = 5 * cw / 8;
  // The box holds a single glyph, the hotkey, and the caption stands to its right. With an 8-pixel
  // glyph and cell, w is 18, the caption starts at 23, and four letters make full_width 23 + 32 =
  // 55.
  const int16_t w = f.glyph_width + 5 * cw / 4;
  const int16_t h = f.glyph_height + 5 * cw / 4;
  init_box(&button->box, 0, 0, w, h, 2 * cw / 8, fill_color, top_right_color, bottom_left_color);
  button->key_dx = margin;
  button->key_dy = ch + margin;
  button->caption_dx = w + margin;
  button->caption_dy = button->key_dy;
  button->full_width = caption ? button->caption_dx + length(caption) * cw : w;
}

void draw_box(const BOX* box) {
  // l, r, t and b bound the inner area, inclusive. For x = 10, width 20 and border 2, that is
  // columns 12 to 27; the rings grow outward to 10 and 29, so the frame stays within the box's
  // width.
  const int16_t l = box->x + box->border;
  const int16_t r = box->x + box->width - box->border - 1;
  const int16_t t = box->y + box->border;
  const int16_t b = box->y + box->height - box->border - 1;
  // Top and right last, so three corners of every ring take the top-right colour.
  for (int16_t i = 1; i <= box->border; ++i) {
    const int16_t li = l - i, ri = r + i;
    const int16_t ti = t - i, bi = b + i;
    gfx_set_line(li, ti, li, bi, box->bottom_left_color);
    gfx_set_line(li, bi, ri, bi, box->bottom_left_color);
    gfx_set_line(li, ti, ri, ti, box->top_right_color);
    gfx_set_line(ri, ti, ri, bi, box->top_right_color);
  }
  // Blocks take both x values first, unlike the lines above, which take points.
  gfx_set_block(l, r, t, b, box->fill_color);
}

// Uses the current position, so a widget must be erased before it is moved.
void undraw_box(const BOX* box, uint8_t color) {
  gfx_set_block(box->x, box->x + box->width - 1, box->y, box->y + box->height - 1, color);
}

void draw_txtbox(const TXTBOX* tb) {
  draw_box(&tb->box);
  if (tb->caption)
    print_at(tb->box.x + tb->caption_dx, tb->box.y + tb->caption_dy, tb->caption, tb->caption_color,
             tb->font);
}

void undraw_txtbox(const TXTBOX* tb, uint8_t color) {
  undraw_box(&tb->box, color);
  // The caption lies outside the box: overdraw its ink in the background colour.
  if (tb->caption)
    print_at(tb->box.x + tb->caption_dx, tb->box.y + tb->caption_dy, tb->caption, color, tb->font);
}

void draw_button(const BUTTON* button) {
  draw_box(&button->box);
  // print_at needs a terminated string, so the single key is wrapped in one.
  const char key[2] = {static_cast<char>(button->hotkey), 0};
  print_at(button->box.x + button->key_dx, button->box.y + button->key_dy, key, button->key_color,
           button->font);
  if (button->caption)
    print_at(button->box.x + button->caption_dx, button->box.y + button->caption_dy,
             button->caption, button->caption_color, button->font);
}

// The hotkey lies inside the box and disappears with it; only the caption needs overdrawing.
void undraw_button(const BUTTON* button, uint8_t color) {
  undraw_box(&button->box, color);
  if (button->caption)
    print_at(button->box.x + button->caption_dx, button->box.y + button->caption_dy,
             button->caption, color, button->font);
}

// Changes the box but not the caption. A table that is its own inverse restores the pixels on a
// second call: with entry v = 255 - v, 10 becomes 245 and then 10 again.
void rmw_button(const BUTTON* button, const uint8_t* table) {
  const BOX& b = button->box;
  gfx_rmw_block(b.x, b.x + b.width - 1, b.y, b.y + b.height - 1, table);
}

// Replaces one line of text, counted from 0, centred in the box's columns. An empty string just
// clears the line.
void print_in_box(TXTBOX* tb, const char* s, int16_t line) {
  if (tb->font != gfx_font.number && !gfx_use_font(tb->font)) {
    tb->font = 0;
    gfx_use_font(0);
  }
  const int16_t cw = gfx_font.cell_width;
  const int16_t ch = gfx_font.cell_height;
  int16_t n = 0;
  while (n < tb->cols && s[n]) ++n;  // cut at the box's width
  int16_t x = tb->box.x + tb->text_dx;
  const int16_t y = tb->box.y + tb->text_dy + ch * line;
  // Clears the full text width first, so a shorter string leaves nothing of a longer one. Both row
  // limits are inclusive, which makes ch + 1 rows.
  gfx_set_block(x, x + cw * tb->cols - 1, y - ch, y, tb->box.fill_color);
  // Half of the unused columns go to the left: 7 characters in 20 columns of width 8 shift by 13 *
  // 8 / 2 = 52 pixels.
  x = x + (tb->cols - n) * cw / 2;
  for (int16_t i = 0; i < n; ++i) {
    gfx_set_char(x, y, static_cast<uint8_t>(s[i]), tb->text_color);
    x = x + cw;
  }
}

// The caption counts as part of the button in width, but the height is the box's alone. Right and
// lower bounds are exclusive: at x = 10 with full_width 55, columns 10 to 64 hit.
int16_t button_hit(const BUTTON* button, int16_t x, int16_t y) {
  const BOX& b = button->box;
  return x >= b.x && x < b.x + button->full_width && y >= b.y && y < b.y + b.height ? 1 : 0;
}
