/*
 * Checks colors, palettes and palette files against the bytes they should produce. Colors have 8
 * bits a channel in memory and 6 in the DAC, so tests that pass through the hardware expect the
 * low two bits to be lost, while blends, copies and files work on whole bytes. `ramp` supplies
 * tables with known contents, and the file tests write one through gfx_write_palette, then read it
 * back or damage its bytes before reading.
 */
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"

namespace {

using namespace gfxtest;

class GfxColor : public GfxTest {
 protected:
  // The machine is booted but gfx_init_system is not called: these color calls need neither the
  // system nor a mode.
  void SetUp() override { boot(); }
  void TearDown() override {
    pc::dos_delete(file_name);
    GfxTest::TearDown();
  }
  static constexpr const char* file_name = "TEST.PAL";
};

// Blue keeps the low byte of i * k: with k = 2, entry 200 gets 400 % 256 = 144. Tables with
// different k differ in blue alone.
void ramp(COLOR* p, int k) {
  for (int i = 0; i < 256; i++)
    gfx_make_color(uint16_t(i), uint16_t(255 - i), uint16_t(i * k), &p[i]);
}

TEST_F(GfxColor, ColorsKeepSixBitsThroughTheDac) {
  COLOR c, back{};
  gfx_make_color(255, 128, 1, &c);
  EXPECT_EQ(c.red, 255);
  EXPECT_EQ(c.blue, 1);
  gfx_set_color(&c, 0x107);  // low byte: entry 7
  gfx_get_color(7, &back);
  // Going out drops two bits and coming back fills them with zeros: 255 becomes 63 and then 252,
  // and 1 becomes 0.
  EXPECT_EQ(std::vector<int>({back.red, back.green, back.blue}), std::vector<int>({252, 128, 0}));
  uint8_t dac[768];
  pc::dac_read_all(dac);
  EXPECT_EQ(std::vector<int>({dac[21], dac[22], dac[23]}), std::vector<int>({63, 32, 0}));
}

TEST_F(GfxColor, PaletteLoadsAndReadsBackWhole) {
  PALETTE p, back;
  ramp(p, 3);
  gfx_set_palette(p);
  uint8_t dac[768];
  pc::dac_read_all(dac);
  // A PALETTE is 768 bytes without gaps, so it can be compared with the DAC dump byte by byte.
  for (int i = 0; i < 768; i++) ASSERT_EQ(dac[i], reinterpret_cast<const uint8_t*>(p)[i] >> 2) << i;
  gfx_get_palette(back);
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(back[i].red, p[i].red & 0xFC);
    ASSERT_EQ(back[i].blue, p[i].blue & 0xFC);
  }
}

TEST_F(GfxColor, Blend) {
  const COLOR red{255, 0, 0}, blue{0, 0, 255}, grey{100, 101, 3};
  const struct {
    COLOR a, b;
    int16_t w;
    COLOR want;
  } cases[] = {
      {red, blue, 128, {127, 0, 127}}, {red, blue, 0, red}, {red, blue, 256, blue},
      {grey, red, 64, {138, 75, 2}},   {red, red, 77, red},
  };
  // The weight is b's share of 256 and the fraction is dropped: grey to red at 64 gives (100 * 192
  // + 255 * 64) / 256 = 138.75, so 138.
  for (const auto& c : cases) {
    COLOR r;
    gfx_blend_color(&c.a, &c.b, c.w, &r);
    EXPECT_EQ(std::memcmp(&r, &c.want, 3), 0)
        << c.w << ": " << int(r.red) << "," << int(r.green) << "," << int(r.blue);
  }
  COLOR a = red;  // the result may be a source
  gfx_blend_color(&a, &blue, 128, &a);
  EXPECT_EQ(std::vector<int>({a.red, a.green, a.blue}), std::vector<int>({127, 0, 127}));
}

TEST_F(GfxColor, BlendAndCopyPalettes) {
  PALETTE a, b, r, c;
  ramp(a, 1);
  ramp(b, 2);
  gfx_blend_palette(a, b, 256, r);
  EXPECT_EQ(std::memcmp(r, b, sizeof r), 0);
  gfx_blend_palette(a, b, 0, r);
  EXPECT_EQ(std::memcmp(r, a, sizeof r), 0);
  gfx_blend_palette(a, b, 128, r);
  EXPECT_EQ(r[200].blue, (200 + 400 % 256) / 2);
  gfx_copy_palette(r, c);
  EXPECT_EQ(std::memcmp(r, c, sizeof r), 0);
  COLOR one;
  gfx_copy_color(&a[9], &one);
  EXPECT_EQ(std::memcmp(&one, &a[9], 3), 0);
}

TEST_F(GfxColor, PaletteFileRoundTrip) {
  PALETTE p, back;
  ramp(p, 5);
  ASSERT_EQ(gfx_write_palette(p, file_name), 1);
  const std::vector<uint8_t> bytes = read_file(file_name);
  ASSERT_EQ(bytes.size(), 788u);
  EXPECT_EQ(std::memcmp(bytes.data(), "GFX Palette File\r\n\x1a\0", 20), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 20, p, 768), 0);
  ASSERT_EQ(gfx_read_palette(file_name, back), 1);
  EXPECT_EQ(std::memcmp(back, p, sizeof p), 0);

  std::vector<uint8_t> longer = bytes;
  longer.insert(longer.end(), 100, 0xAB);
  write_file(file_name, longer);
  // Spoils the table, so that the comparison can't pass on what the first read left.
  ramp(back, 0);
  ASSERT_EQ(gfx_read_palette(file_name, back), 1);
  EXPECT_EQ(std::memcmp(back, p, sizeof p), 0);
}

TEST_F(GfxColor, DamagedPaletteFilesAreRefusedAndLeaveTheTable) {
  PALETTE p;
  ramp(p, 5);
  ASSERT_EQ(gfx_write_palette(p, file_name), 1);
  const std::vector<uint8_t> good = read_file(file_name);
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"20th byte not 0", with(good, 19, 1)},
      {"wrong header", with(good, 4, 'p')},
      {"header only", cut(good, 20)},
      {"body cut short", cut(good, 787)},
      {"header cut short", cut(good, 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(file_name, c.bytes);
    PALETTE table, before;
    // Differs from the file's ramp in blue, so a partly loaded body would show.
    ramp(table, 7);
    gfx_copy_palette(table, before);
    EXPECT_EQ(gfx_read_palette(file_name, table), 0);
    EXPECT_EQ(std::memcmp(table, before, sizeof table), 0);
  }
  PALETTE table;
  EXPECT_EQ(gfx_read_palette("NOFILE.PAL", table), 0);
}

TEST_F(GfxColor, ShortWriteFails) {
  PALETTE p;
  ramp(p, 1);
  for (int n = 1; n <= 2; n++) {
    pc::dos_fail_io(n);
    EXPECT_EQ(gfx_write_palette(p, file_name), 0) << n;
    pc::dos_fail_io(0);
  }
}

}  // namespace
