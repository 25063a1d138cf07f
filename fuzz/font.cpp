// The font file reader on any file: it takes a file exactly when the header is right and
// the record and its glyphs follow in full; a refused file leaves the font list and the
// heap as they were; a font taken draws only inside its glyph box and writes back as the
// file it came from.
#include <bit>
#include <cstring>
#include <vector>

#include "check.h"
#include "gfx/gfx.h"
#include "pc/pc.h"
#include "support/machine.h"

namespace {

constexpr char header[] = "GFX Font File\r\n\x1a";  // and its 0 byte: 17
constexpr size_t header_size = sizeof header, record_end = header_size + 42;

uint16_t word(const uint8_t* p) {
  return uint16_t(p[0] | p[1] << 8);
}

// Glyph bytes that the record of a file describes, counted wide.
size_t glyph_bytes(const uint8_t* record) {
  size_t codes = 0;
  for (int k = 0; k < 16; k++) codes += std::popcount(word(record + 6 + 2 * k));
  return (record[2] + 7u) / 8u * record[4] * codes;
}

std::vector<uint8_t> screen_copy() {
  const pc::Screen s = pc::screen();
  return {s.pixels, s.pixels + size_t(s.pitch) * s.height};
}

// Draws code at (x, y), plainly and through a table, and checks that no pixel outside the
// glyph's box changed.
void draw_and_check(const GFX_FONT& f, int16_t x, int16_t y, uint8_t code) {
  static uint8_t table[256];
  for (int i = 0; i < 256; i++) table[i] = uint8_t(i + 1);
  gfx_set_screen(0);
  const std::vector<uint8_t> before = screen_copy();
  gfx_set_char(x, y, code, 200);
  gfx_rmw_char(x, y, code, table);
  const std::vector<uint8_t> after = screen_copy();
  const pc::Screen s = pc::screen();
  const int top = y - f.cell_height;
  for (int row = 0; row < s.height; row++) {
    const uint8_t* b = before.data() + size_t(row) * s.pitch;
    const uint8_t* a = after.data() + size_t(row) * s.pitch;
    if (std::memcmp(a, b, s.width) == 0) continue;
    int first = 0, last = s.width - 1;
    while (a[first] == b[first]) first++;
    while (a[last] == b[last]) last--;
    FUZZ_CHECK(row >= top && row < top + f.glyph_height && row >= gfx_mode.y_min &&
               row <= gfx_mode.y_max);
    FUZZ_CHECK(first >= x && last < x + f.glyph_width && first >= gfx_mode.x_min &&
               last <= gfx_mode.x_max);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::Machine machine;
  fuzz::clear_here();
  fuzz::write_file("IN.FNT", data, size);
  FUZZ_CHECK(gfx_init_system() == 1);
  const int16_t count = gfx_font_count;
  const long live = pc::heap_stats().live;

  const GFX_FONT* font = gfx_read_font("IN.FNT");

  const size_t glyphs = size >= record_end ? glyph_bytes(data + header_size) : 0;
  const bool valid = size >= record_end && std::memcmp(data, header, header_size) == 0 &&
                     glyphs > 0 && glyphs <= 0xFFFF && size >= record_end + glyphs;
  FUZZ_CHECK((font != nullptr) == valid);
  if (!valid) {
    FUZZ_CHECK(gfx_font_count == count && gfx_query_font(count) == nullptr);
    FUZZ_CHECK(pc::heap_stats().live == live);
  } else {
    FUZZ_CHECK(font == gfx_query_font(count) && font->number == count);
    FUZZ_CHECK(gfx_find_font(count)->in_rom == 0);
    const uint8_t* r = data + header_size;
    FUZZ_CHECK(font->glyph_width == r[2] && font->cell_width == r[3] &&
               font->glyph_height == r[4] && font->cell_height == r[5]);
    for (int k = 0; k < 16; k++) FUZZ_CHECK(font->glyph_map[k] == word(r + 6 + 2 * k));
    FUZZ_CHECK(std::memcmp(font->glyph_data, data + record_end, glyphs) == 0);

    // Back to a file: the input's first bytes, with the new number and a null pointer.
    FUZZ_CHECK(gfx_write_font(count, "OUT.FNT") == font);
    std::vector<uint8_t> expected(data, data + record_end + glyphs);
    expected[header_size] = uint8_t(count);
    expected[header_size + 1] = uint8_t(count >> 8);
    std::memset(expected.data() + record_end - 4, 0, 4);
    FUZZ_CHECK(fuzz::read_file("OUT.FNT") == expected);

    // Drawn at the corners of the screen and at its middle, every glyph stays in its box.
    FUZZ_CHECK(gfx_use_mode(0) != nullptr && gfx_use_font(count) == font);
    const GFX_FONT f = *font;
    const int16_t xs[] = {0, int16_t(gfx_mode.x_max - f.cell_width), 150, -3};
    const int16_t ys[] = {int16_t(f.cell_height), gfx_mode.y_max, 100, 2};
    for (int p = 0; p < 4; p++) {
      for (int code = 0; code < 256; code += 37) draw_and_check(f, xs[p], ys[p], uint8_t(code));
    }
  }
  FUZZ_CHECK(gfx_query_font(0) && gfx_query_font(1) && gfx_query_font(0)->glyph_width == 7);
  gfx_shutdown();
  return 0;
}
