// Colours, palettes, the colour DAC and the palette file.
#include <cstring>

#include "gfx/gfx.h"
#include "pc/pc.h"

namespace {

constexpr uint16_t dac_read_index = 0x3C7, dac_write_index = 0x3C8, dac_data = 0x3C9;

// The header with its terminating 0 byte.
constexpr char palette_header[] = "GFX Palette File\r\n\x1a";
constexpr unsigned palette_header_size = sizeof palette_header;
// 16 characters of text, CR, LF, 0x1A and the closing 0 byte.
static_assert(palette_header_size == 20);

// The DAC takes red, green and blue in turn through one port, 6 bits each: 255 goes out as 63.
void put_dac(const COLOR& c) {
  pc::outp(dac_data, c.red >> 2);
  pc::outp(dac_data, c.green >> 2);
  pc::outp(dac_data, c.blue >> 2);
}

// The DAC's 6-bit components back on the 0-255 scale, kept to 8 bits.
void get_dac(COLOR& c) {
  // Separate statements fix the order of the port reads. 63 comes back as 252, so a colour written
  // and read again can lose its low two bits.
  c.red = uint8_t(pc::inp(dac_data) * 4);
  c.green = uint8_t(pc::inp(dac_data) * 4);
  c.blue = uint8_t(pc::inp(dac_data) * 4);
}

// (a (256 - w) + b w) / 256 in 16 unsigned bits: exact for w from 0 to 256.
uint8_t blend(uint8_t a, uint8_t b, int16_t w) {
  // The largest sum is 255 * 256 = 65280, which still fits. With a = 100, b = 200 and w = 64 it is
  // 32000, giving 125.
  return uint8_t(uint16_t(a * (256 - w) + b * w) / 256);
}

}  // namespace

void gfx_get_color(uint16_t index, COLOR* color) {
  pc::outp(dac_read_index, uint8_t(index));
  get_dac(*color);
}

void gfx_set_color(const COLOR* color, uint16_t index) {
  pc::outp(dac_write_index, uint8_t(index));
  put_dac(*color);
}

// Only the low 8 bits of each component are kept, so 256 becomes 0.
void gfx_make_color(uint16_t red, uint16_t green, uint16_t blue, COLOR* color) {
  color->red = uint8_t(red);
  color->green = uint8_t(green);
  color->blue = uint8_t(blue);
}

void gfx_copy_color(const COLOR* src, COLOR* dst) {
  *dst = *src;
}

// w = 0 gives a and w = 256 gives b; result may be the same colour as either.
void gfx_blend_color(const COLOR* a, const COLOR* b, int16_t w, COLOR* result) {
  result->red = blend(a->red, b->red, w);
  result->green = blend(a->green, b->green, w);
  result->blue = blend(a->blue, b->blue, w);
}

void gfx_get_palette(COLOR* palette) {
  pc::outp(dac_read_index, 0);
  for (unsigned i = 0; i < 256; i++) get_dac(palette[i]);
}

// The index is set once; the DAC moves on by itself after every third byte.
void gfx_set_palette(const COLOR* palette) {
  pc::outp(dac_write_index, 0);
  for (unsigned i = 0; i < 256; i++) put_dac(palette[i]);
}

void gfx_copy_palette(const COLOR* src, COLOR* dst) {
  // memmove permits overlapping tables.
  std::memmove(dst, src, sizeof(PALETTE));
}

void gfx_blend_palette(const COLOR* a, const COLOR* b, int16_t w, COLOR* result) {
  for (unsigned i = 0; i < 256; i++) gfx_blend_color(&a[i], &b[i], w, &result[i]);
}

int16_t gfx_read_palette(const char* name, COLOR* palette) {
  const int file = pc::dos_open_read(name);
  if (file < 0) return 0;
  // Zeroed first, so a file shorter than the header fails the comparison.
  uint8_t header[palette_header_size] = {};
  pc::dos_read(file, header, palette_header_size);
  // The body is read aside, so a short file leaves the caller's table as it was.
  PALETTE body;
  // The body is read only after the header has matched, and it must be complete.
  const bool ok = std::memcmp(header, palette_header, palette_header_size) == 0 &&
                  pc::dos_read(file, body, sizeof body) == int(sizeof body);
  pc::dos_close(file);
  if (!ok) return 0;
  gfx_copy_palette(body, palette);
  return 1;
}

// Returns 1 only when the header and the whole table were written, 0 otherwise.
int16_t gfx_write_palette(const COLOR* palette, const char* name) {
  const int file = pc::dos_create(name);
  if (file < 0) return 0;
  const bool ok =
      pc::dos_write(file, palette_header, palette_header_size) == int(palette_header_size) &&
      pc::dos_write(file, palette, sizeof(PALETTE)) == int(sizeof(PALETTE));
  pc::dos_close(file);
  return ok;
}
