/*
 * Checks the font list, the glyph pointers and the font file format. Starting the system puts the
 * two ROM fonts in the list as numbers 0 and 1; gfx_read_font appends further ones, and
 * gfx_use_font makes one current in gfx_font and points gfx_bitmap_list at its glyphs. File tests
 * build an image with `font_file` or have gfx_write_font make one, then read it back whole, cut or
 * altered. Refused reads must leave the list and the heap as they were, so those tests check the
 * list and the live heap figure afterwards.
 */
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using namespace gfxtest;

class GfxFont : public GfxTest {
 protected:
  void SetUp() override {
    boot();
    ASSERT_EQ(gfx_init_system(), 1);
  }
  void TearDown() override {
    for (const std::string& name : files_) pc::dos_delete(name.c_str());
    GfxTest::TearDown();
  }

  // A file of the emulated DOS, removed again after the test.
  const char* file(const std::string& n, const std::vector<uint8_t>& bytes) {
    // The name is recorded before the write, so the file is also removed when the test stops
    // half-way.
    const char* path = name(n);
    write_file(path, bytes);
    return path;
  }
  const char* name(const std::string& n) {
    files_.push_back(n);
    return files_.back().c_str();
  }

  // A deque, since push_back leaves the existing strings in place. A vector would move them as it
  // grows, and pointers handed out by name() could dangle.
  std::deque<std::string> files_;
};

// A font file image: header, record and glyph data.
std::vector<uint8_t> font_file(uint8_t gw, uint8_t cw, uint8_t gh, uint8_t ch,
                               const std::vector<uint16_t>& map, size_t data_bytes) {
  const char header[] = "GFX Font File\r\n\x1a";
  // The text is 16 characters, and the literal's closing zero is the 17th header byte.
  std::vector<uint8_t> f(header, header + 17);
  // The stored number is 9, low byte first; a font that is read gets its number from the list
  // instead, so 9 must not turn up.
  f.insert(f.end(), {9, 0, gw, cw, gh, ch});
  for (int k = 0; k < 16; k++) {
    // A short map is filled up with zero words, so {} describes a font without glyphs.
    const uint16_t w = k < int(map.size()) ? map[k] : 0;
    f.push_back(uint8_t(w));
    f.push_back(uint8_t(w >> 8));
  }
  // Four zero bytes end the record; glyph data starts at 17 + 2 + 4 + 32 + 4 = 59.
  f.insert(f.end(), 4, 0);
  for (size_t i = 0; i < data_bytes; i++) f.push_back(uint8_t(i * 31 + 7));
  return f;
}

TEST_F(GfxFont, RomFontsAreFontsZeroAndOne) {
  const GFX_FONT* f0 = gfx_query_font(0);
  const GFX_FONT* f1 = gfx_query_font(1);
  ASSERT_NE(f0, nullptr);
  ASSERT_NE(f1, nullptr);
  EXPECT_EQ(gfx_query_font(2), nullptr);
  EXPECT_EQ(std::vector<int>(
                {f0->number, f0->glyph_width, f0->cell_width, f0->glyph_height, f0->cell_height}),
            std::vector<int>({0, 7, 8, 8, 8}));
  EXPECT_EQ(std::vector<int>(
                {f1->number, f1->glyph_width, f1->cell_width, f1->glyph_height, f1->cell_height}),
            std::vector<int>({1, 7, 8, 14, 14}));
  // One word covers 16 codes: eight full words are codes 0 to 127, sixteen are codes 0 to 255.
  for (int k = 0; k < 16; k++) {
    EXPECT_EQ(f0->glyph_map[k], k < 8 ? 0xFFFF : 0) << k;
    EXPECT_EQ(f1->glyph_map[k], 0xFFFF) << k;
  }
  EXPECT_EQ(f0->glyph_data, pc::bios_font(0x03));
  EXPECT_EQ(f1->glyph_data, pc::bios_font(0x02));
  EXPECT_EQ(gfx_find_font(0)->in_rom, 1);
}

TEST_F(GfxFont, UseFontPointsEveryCodeAtItsGlyph) {
  ASSERT_EQ(gfx_use_font(0), gfx_query_font(0));
  for (int code = 0; code < 256; code++)
    EXPECT_EQ(gfx_bitmap_list[code], code < 128 ? pc::bios_font(0x03) + 8 * code : nullptr) << code;
  const uint8_t** list = gfx_bitmap_list;
  ASSERT_EQ(gfx_use_font(1), gfx_query_font(1));
  EXPECT_EQ(gfx_bitmap_list, list);  // allocated once
  EXPECT_EQ(gfx_font.glyph_height, 14);
  for (int code = 0; code < 256; code++)
    EXPECT_EQ(gfx_bitmap_list[code], pc::bios_font(0x02) + 14 * code) << code;
}

TEST_F(GfxFont, UnknownFontLeavesTheCurrentOne) {
  ASSERT_NE(gfx_use_font(1), nullptr);
  const GFX_FONT before = gfx_font;
  const uint8_t* glyph_a = gfx_bitmap_list['A'];
  EXPECT_EQ(gfx_use_font(2), nullptr);
  EXPECT_EQ(std::memcmp(&gfx_font, &before, sizeof before), 0);
  EXPECT_EQ(gfx_bitmap_list['A'], glyph_a);
}

TEST_F(GfxFont, NoFontsOutsideTheSystem) {
  gfx_shutdown();
  EXPECT_EQ(gfx_query_font(0), nullptr);
  EXPECT_EQ(gfx_use_font(0), nullptr);
  EXPECT_EQ(gfx_read_font("ANY.FNT"), nullptr);
}

TEST_F(GfxFont, MissingRomFontPassesItsNumberOn) {
  // SetUp has already built the list, so the system must go down before a new start can meet the
  // failing allocation.
  gfx_shutdown();
  pc::heap_fail_nth(8);  // 7 mode entries, then the 8x8 font
  ASSERT_EQ(gfx_init_system(), 1);
  ASSERT_NE(gfx_query_font(0), nullptr);
  EXPECT_EQ(gfx_query_font(0)->glyph_height, 14);
  EXPECT_EQ(gfx_query_font(1), nullptr);
}

TEST_F(GfxFont, DataSize) {
  struct Case {
    uint8_t glyph_width, glyph_height;
    std::vector<uint16_t> map;
    uint16_t size;
  } cases[] = {
      {7, 8, std::vector<uint16_t>(8, 0xFFFF), 1024},
      {7, 14, std::vector<uint16_t>(16, 0xFFFF), 3584},
      {12, 10, {0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFE}, 1900},  // 95 codes
      {16, 1, {0x8001}, 4},                                                    // codes 0 and 15
      {8, 8, {}, 0},                                                           // no codes
      {0, 8, {0xFFFF}, 0},                                                     // no pixels
      {255, 255, std::vector<uint16_t>(16, 0xFFFF), 0},  // beyond one 64 KB block
      {128, 255, {0x8000}, 4080},
  };
  // The size is bytes per row times rows times codes. For 12 x 10 that is 2 * 10 * 95 = 1900: the
  // map has six words from code 32 on, and 0xFFFE leaves out code 127, as the highest bit is the
  // lowest code.
  for (const Case& c : cases) {
    GFX_FONT f{};
    f.glyph_width = c.glyph_width;
    f.glyph_height = c.glyph_height;
    for (size_t k = 0; k < c.map.size(); k++) f.glyph_map[k] = c.map[k];
    EXPECT_EQ(gfx_font_data_size(&f), c.size) << int(c.glyph_width) << "x" << int(c.glyph_height);
  }
}

TEST_F(GfxFont, RomFontsRoundTripThroughFiles) {
  const struct {
    int16_t font;
    size_t size;
  } cases[] = {{0, 1083}, {1, 3643}};
  // The sizes are the 59 bytes before the glyphs plus the glyphs: 128 * 8 = 1024 gives 1083, and
  // 256 * 14 = 3584 gives 3643.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    const char* file = name("ROM" + std::to_string(c.font) + ".FNT");
    ASSERT_EQ(gfx_write_font(c.font, file), gfx_query_font(c.font));
    const std::vector<uint8_t> bytes = read_file(file);
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(std::memcmp(bytes.data(), "GFX Font File\r\n\x1a\0", 17), 0);
    EXPECT_EQ(bytes[17] | bytes[18] << 8, c.font);
    const uint8_t zero[4] = {};
    EXPECT_EQ(std::memcmp(bytes.data() + 55, zero, 4), 0);

    // Taken before the read, because a new font gets the old count as its number.
    const int16_t count = gfx_font_count;
    const GFX_FONT* rom = gfx_query_font(c.font);
    GFX_FONT* read = gfx_read_font(file);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->number, count);
    EXPECT_EQ(gfx_query_font(count), read);
    EXPECT_EQ(gfx_find_font(count)->in_rom, 0);
    // Covers the four one-byte sizes, which lie next to each other from glyph_width on.
    EXPECT_EQ(std::memcmp(&read->glyph_width, &rom->glyph_width, 4), 0);
    EXPECT_EQ(std::memcmp(read->glyph_map, rom->glyph_map, sizeof rom->glyph_map), 0);
    EXPECT_NE(read->glyph_data, rom->glyph_data);
    EXPECT_EQ(std::memcmp(read->glyph_data, rom->glyph_data, c.size - 59), 0);
  }
  EXPECT_EQ(gfx_font_count, 4);
}

TEST_F(GfxFont, ReadFontOfOddSizeDrawsFromItsOwnData) {
  std::vector<uint16_t> map = {0, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFE};
  std::vector<uint8_t> bytes = font_file(12, 13, 10, 11, map, 1900);
  bytes.insert(bytes.end(), 50, 0xEE);  // ignored tail
  GFX_FONT* f = gfx_read_font(file("WIDE.FNT", bytes));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->number, 2);
  EXPECT_EQ(f->cell_width, 13);
  EXPECT_EQ(f->cell_height, 11);
  ASSERT_EQ(gfx_use_font(2), f);
  EXPECT_EQ(gfx_bitmap_list[' ' - 1], nullptr);
  // A glyph is 2 * 10 = 20 bytes and codes without one take no room, so the data starts with the
  // space, code 32, and code 126 is at (126 - 32) * 20.
  EXPECT_EQ(gfx_bitmap_list[' '], f->glyph_data);
  EXPECT_EQ(gfx_bitmap_list['!'], f->glyph_data + 20);
  EXPECT_EQ(gfx_bitmap_list[126], f->glyph_data + 94 * 20);
  EXPECT_EQ(gfx_bitmap_list[127], nullptr);
  EXPECT_EQ(std::memcmp(f->glyph_data, bytes.data() + 59, 1900), 0);
}

TEST_F(GfxFont, DamagedFontFilesAreRefusedAndLeaveNothing) {
  const std::vector<uint16_t> map(8, 0xFFFF);
  const std::vector<uint8_t> good = font_file(7, 8, 8, 8, map, 1024);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"header only in part", cut(good, 10)},
      {"17th byte not 0", with(good, 16, 'X')},
      {"wrong header", with(good, 0, 'g')},
      {"no record", cut(good, 17)},
      {"record cut short", cut(good, 40)},
      {"no glyph data", cut(good, 59)},
      {"glyph data cut short", cut(good, 59 + 1023)},
      {"empty map", font_file(7, 8, 8, 8, {}, 1024)},
      {"no glyph rows", font_file(7, 8, 0, 8, map, 1024)},
      {"glyphs beyond 64 KB",
       font_file(255, 255, 255, 255, std::vector<uint16_t>(16, 0xFFFF), 4096)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew in each round, so a refused read must release whatever it allocated itself.
    const long live = pc::heap_stats().live;
    EXPECT_EQ(gfx_read_font(file("BAD.FNT", c.bytes)), nullptr);
    EXPECT_EQ(gfx_query_font(2), nullptr);
    EXPECT_EQ(gfx_font_count, 2);
    EXPECT_EQ(pc::heap_stats().live, live);
  }
  EXPECT_EQ(gfx_read_font("MISSING.FNT"), nullptr);
}

TEST_F(GfxFont, OutOfMemoryWhileReadingLeavesNothing) {
  const char* f = file("OK.FNT", font_file(7, 8, 8, 8, std::vector<uint16_t>(8, 0xFFFF), 1024));
  for (int n = 1; n <= 2; n++) {  // the glyph block, then the list entry
    SCOPED_TRACE(n);
    const long live = pc::heap_stats().live;
    // In round 2 the glyph block is already allocated and must be freed again when the list entry
    // fails.
    pc::heap_fail_nth(n);
    EXPECT_EQ(gfx_read_font(f), nullptr);
    EXPECT_EQ(gfx_query_font(2), nullptr);
    EXPECT_EQ(pc::heap_stats().live, live);
  }
  EXPECT_NE(gfx_read_font(f), nullptr);
}

TEST_F(GfxFont, WriteFailures) {
  // An unknown number must be refused without leaving a file behind.
  EXPECT_EQ(gfx_write_font(5, name("NONE.FNT")), nullptr);
  EXPECT_FALSE(pc::dos_exists("NONE.FNT"));
  for (int n = 1; n <= 3; n++) {  // header, record, glyph data
    SCOPED_TRACE(n);
    pc::dos_fail_io(n);
    EXPECT_EQ(gfx_write_font(0, name("FAIL.FNT")), nullptr);
    pc::dos_fail_io(0);
  }
}

}  // namespace
