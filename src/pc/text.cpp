// The colour text mode: 80 x 25 cells of character and attribute, the cursor, the BIOS
// teletype that DOS output goes through, and the picture drawn in the 8x14 ROM font.
#include <cstring>

#include "pc/internal.h"

namespace pc {
namespace {

constexpr uint8_t plain = 0x07;  // light grey on black, as a mode set leaves the screen
constexpr int glyph_rows = 14;
constexpr int cursor_top = 12;  // the cursor: the cell's two bottom rows

struct Text {
  TextCell cells[text_rows * text_columns];
  int row = 0, column = 0;
  uint32_t generation = 0;
};

Text text;

TextCell& cell(int row, int column) {
  return text.cells[row * text_columns + column];
}

void clear_rows(int first, int count, uint8_t attr) {
  for (int i = first * text_columns; i < (first + count) * text_columns; ++i)
    text.cells[i] = {' ', attr};
}

// At the bottom the screen scrolls up one row; the new row takes the attribute under the
// cursor.
void line_feed() {
  if (text.row < text_rows - 1) {
    ++text.row;
    return;
  }
  uint8_t attr = cell(text.row, text.column).attr;
  std::memmove(text.cells, text.cells + text_columns,
               sizeof(TextCell) * text_columns * (text_rows - 1));
  clear_rows(text_rows - 1, 1, attr);
}

// INT 10h function 0Eh in a text mode: the cell keeps its attribute.
void teletype(uint8_t c) {
  switch (c) {
    case 0x07:  // the bell sounds nowhere
      return;
    case 0x08:
      if (text.column > 0) --text.column;
      break;
    case 0x0A:
      line_feed();
      break;
    case 0x0D:
      text.column = 0;
      break;
    default:
      cell(text.row, text.column).ch = c;
      if (++text.column == text_columns) {
        text.column = 0;
        line_feed();
      }
      break;
  }
}

}  // namespace

// The colours of the adapter's default text palette.
const uint8_t text_colors[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

namespace detail {

void text_clear() {
  clear_rows(0, text_rows, plain);
  text.row = text.column = 0;
  ++text.generation;
}

void text_write(const char* s, size_t n, bool crlf) {
  if (screen().graphics) return;  // this adapter draws no text over graphics
  for (size_t i = 0; i < n; ++i) {
    if (crlf && s[i] == '\n') teletype('\r');
    teletype(uint8_t(s[i]));
  }
  if (n) ++text.generation;
}

}  // namespace detail

const TextCell* text_cells() {
  return text.cells;
}

void text_cursor(int* row, int* column) {
  *row = text.row;
  *column = text.column;
}

uint32_t text_generation() {
  return text.generation;
}

bool text_blank() {
  for (const TextCell& c : text.cells) {
    if ((c.ch != 0 && c.ch != ' ' && c.ch != 0xFF) || (c.attr & 0xF0)) return false;
  }
  return true;
}

void text_draw(uint8_t* pixels, size_t pitch, uint32_t frame) {
  const uint8_t* font = detail::rom_font_8x14();
  bool cursor_on = frame % 16 < 8;
  for (int row = 0; row < text_rows; ++row) {
    for (int y = 0; y < glyph_rows; ++y) {
      uint8_t* out = pixels + size_t(row * glyph_rows + y) * pitch;
      for (int column = 0; column < text_columns; ++column, out += 8) {
        TextCell c = cell(row, column);
        uint8_t fg = c.attr & 0x0F, bg = c.attr >> 4;
        uint8_t bits = font[c.ch * glyph_rows + y];
        if (cursor_on && y >= cursor_top && row == text.row && column == text.column) bits = 0xFF;
        for (int x = 0; x < 8; ++x) out[x] = (bits & (0x80 >> x)) ? fg : bg;
      }
    }
  }
}

}  // namespace pc
