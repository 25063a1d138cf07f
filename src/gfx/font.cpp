// The font list, the current font, and the font file.
#include <cstring>

#include "gfx/gfx.h"
#include "pc/little_endian.h"
#include "pc/pc.h"

// Newest font first. The list owns its nodes and the glyph data of fonts that are not in ROM.
GFX_FONT_NODE* gfx_font_list = nullptr;
int16_t gfx_font_count = 0;
// A copy of the chosen record, made by gfx_use_font; later changes to the record in the list do
// not reach it.
GFX_FONT gfx_font;
// 256 glyph pointers into the current font's data, null for a code without a glyph.
const uint8_t** gfx_bitmap_list = nullptr;

namespace {
const pc::FreshAtBoot fresh([] {
  pc::make_fresh(gfx_font_list, gfx_font_count, gfx_font, gfx_bitmap_list);
});
}  // namespace

namespace {

// The header with its terminating 0 byte.
constexpr char font_header[] = "GFX Font File\r\n\x1a";
constexpr unsigned font_header_size = sizeof font_header;
static_assert(font_header_size == 17);

unsigned bytes_per_glyph(const GFX_FONT* font) {
  // Rows are rounded up to whole bytes: a glyph 9 wide and 14 high takes 2 * 14 = 28 bytes.
  return (font->glyph_width / 8u + (font->glyph_width % 8u != 0)) * font->glyph_height;
}

bool has_glyph(const GFX_FONT* font, unsigned code) {
  // The highest bit of a word is its lowest code: 65 is word 4, mask 0x4000.
  return font->glyph_map[code / 16] & (0x8000u >> (code % 16));
}

// Without memory for a node the font is left out and no error is reported.
void add_rom_font(uint8_t selector, uint8_t height, uint16_t map_words) {
  GFX_FONT_NODE* node = gfx_new_font();
  if (!node) return;
  node->in_rom = 1;
  GFX_FONT& f = node->font;
  // Seven columns still take one byte per row, which matches the ROM's glyph rows.
  f.glyph_width = 7;
  f.cell_width = 8;
  f.glyph_height = height;
  f.cell_height = height;
  // Each word covers 16 codes, so 8 words mark codes 0 to 127.
  for (unsigned k = 0; k < 16; k++) f.glyph_map[k] = k < map_words ? 0xFFFF : 0;
  f.glyph_data = pc::bios_font(selector);
}

// The 42-byte file image of a record: little-endian words, a null glyph pointer.
void font_to_image(const GFX_FONT& f, uint8_t* image) {
  pc::put_le16(image, uint16_t(f.number));
  image[2] = f.glyph_width;
  image[3] = f.cell_width;
  image[4] = f.glyph_height;
  image[5] = f.cell_height;
  for (unsigned k = 0; k < 16; k++) pc::put_le16(image + 6 + 2 * k, f.glyph_map[k]);
  // An address in memory means nothing in a file, so the pointer field is written as zero.
  std::memset(image + 38, 0, 4);
}

// glyph_data stays null here; the caller sets it once the glyphs are loaded.
GFX_FONT font_from_image(const uint8_t* image) {
  GFX_FONT f{};
  f.number = int16_t(pc::get_le16(image));
  f.glyph_width = image[2];
  f.cell_width = image[3];
  f.glyph_height = image[4];
  f.cell_height = image[5];
  for (unsigned k = 0; k < 16; k++) f.glyph_map[k] = pc::get_le16(image + 6 + 2 * k);
  return f;
}

}  // namespace

// The node joins the list at once, zeroed and numbered, so the caller must fill in the rest.
GFX_FONT_NODE* gfx_new_font() {
  auto* node = static_cast<GFX_FONT_NODE*>(pc::farcalloc(1, sizeof(GFX_FONT_NODE)));
  if (!node) return nullptr;
  node->next = gfx_font_list;
  gfx_font_list = node;
  node->font.number = gfx_font_count++;
  return node;
}

GFX_FONT_NODE* gfx_find_font(int16_t n) {
  if (gfx_init_done == 0) return nullptr;
  for (GFX_FONT_NODE* node = gfx_font_list; node; node = node->next)
    if (node->font.number == n) return node;
  return nullptr;
}

void gfx_free_fonts() {
  while (gfx_font_list) {
    // The link is saved before its node is released.
    GFX_FONT_NODE* next = gfx_font_list->next;
    // ROM glyphs were never allocated, so only loaded ones are freed.
    if (gfx_font_list->in_rom == 0)
      pc::farfree(const_cast<uint8_t*>(gfx_font_list->font.glyph_data));
    pc::farfree(gfx_font_list);
    gfx_font_list = next;
  }
}

void gfx_add_rom_fonts() {
  // The order decides the numbers: counting from 0, the 8x8 font is 0 and the 8x14 font is 1.
  add_rom_font(0x03, 8, 8);    // 8x8, codes 0-127
  add_rom_font(0x02, 14, 16);  // 8x14, codes 0-255
}

// Only codes present in the map count: a full map of 14-byte glyphs gives 256 * 14 = 3584.
uint16_t gfx_font_data_size(const GFX_FONT* font) {
  // Counted wide: a record whose glyphs would not fit one 64 KB block is refused with 0
  // instead of wrapping to a size smaller than the glyphs it describes.
  uint32_t size = 0;
  for (unsigned code = 0; code < 256; code++)
    if (has_glyph(font, code)) size += bytes_per_glyph(font);
  return size > 0xFFFF ? 0 : uint16_t(size);
}

GFX_FONT* gfx_query_font(int16_t n) {
  GFX_FONT_NODE* node = gfx_find_font(n);
  return node ? &node->font : nullptr;
}

// On failure it returns null and the current font stays in use.
GFX_FONT* gfx_use_font(int16_t n) {
  GFX_FONT_NODE* node = gfx_find_font(n);
  if (!node) return nullptr;
  // The table is allocated on first use and refilled for each later font.
  if (!gfx_bitmap_list) {
    gfx_bitmap_list = static_cast<const uint8_t**>(pc::farcalloc(256, sizeof(const uint8_t*)));
    if (!gfx_bitmap_list) return nullptr;
  }
  gfx_font = node->font;
  const unsigned step = bytes_per_glyph(&gfx_font);
  const uint8_t* glyph = gfx_font.glyph_data;
  for (unsigned code = 0; code < 256; code++) {
    if (has_glyph(&gfx_font, code)) {
      gfx_bitmap_list[code] = glyph;
      // Glyphs are packed in code order with no room for absent ones, so the pointer moves only
      // here. With just codes 65 and 66 at 14 bytes each, 66 starts at byte 14.
      glyph += step;
    } else {
      gfx_bitmap_list[code] = nullptr;
    }
  }
  return &node->font;
}

GFX_FONT* gfx_read_font(const char* name) {
  // The list is set up by gfx_init_system; a font read before would be lost there.
  if (gfx_init_done == 0) return nullptr;
  const int file = pc::dos_open_read(name);
  if (file < 0) return nullptr;
  uint8_t header[font_header_size] = {};
  pc::dos_read(file, header, font_header_size);
  uint8_t image[gfx_font_image_size];
  if (std::memcmp(header, font_header, font_header_size) != 0 ||
      pc::dos_read(file, image, gfx_font_image_size) != int(gfx_font_image_size)) {
    pc::dos_close(file);
    return nullptr;
  }
  GFX_FONT font = font_from_image(image);
  const uint16_t size = gfx_font_data_size(&font);
  // A size of 0, meaning no glyphs or too many bytes, takes the same exit as a failed allocation.
  uint8_t* data = size ? static_cast<uint8_t*>(pc::farmalloc(size)) : nullptr;
  if (!data) {
    pc::dos_close(file);
    return nullptr;
  }
  const int got = pc::dos_read(file, data, size);
  pc::dos_close(file);
  // The node is made only after all glyph bytes have arrived, so a short file adds no font and
  // uses up no number.
  GFX_FONT_NODE* node = got == size ? gfx_new_font() : nullptr;
  if (!node) {
    pc::farfree(data);
    return nullptr;
  }
  // The number stored in the file gives way to the new one. Number and data must be set before the
  // record is copied over the node's own.
  font.number = node->font.number;
  font.glyph_data = data;
  node->font = font;
  // Marks the data as allocated, so gfx_free_fonts releases it.
  node->in_rom = 0;
  return &node->font;
}

GFX_FONT* gfx_write_font(int16_t n, const char* name) {
  GFX_FONT_NODE* node = gfx_find_font(n);
  if (!node) return nullptr;
  const int file = pc::dos_create(name);
  if (file < 0) return nullptr;
  uint8_t image[gfx_font_image_size];
  font_to_image(node->font, image);
  const unsigned size = gfx_font_data_size(&node->font);
  // Each write runs only if the one before was complete; the order is the one gfx_read_font
  // expects.
  const bool written =
      pc::dos_write(file, font_header, font_header_size) == int(font_header_size) &&
      pc::dos_write(file, image, gfx_font_image_size) == int(gfx_font_image_size) &&
      pc::dos_write(file, node->font.glyph_data, size) == int(size);
  pc::dos_close(file);
  return written ? &node->font : nullptr;
}
