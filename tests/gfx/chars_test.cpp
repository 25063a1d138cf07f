#include "fixture.h"
#include "model.h"

namespace {

using namespace gfxtest;

class GfxChars : public GfxTest {
 protected:
  void SetUp() override {
    boot();
    ASSERT_EQ(gfx_init_system(), 1);
    ASSERT_NE(gfx_use_mode(0), nullptr);
    ASSERT_NE(gfx_use_font(0), nullptr);
  }
  // Makes current a font whose only glyph is code 79.
  static void use_font_of(const uint8_t* glyph, uint8_t glyph_width, uint8_t cell_width,
                          uint8_t glyph_height, uint8_t cell_height) {
    GFX_FONT_NODE* node = gfx_new_font();
    ASSERT_NE(node, nullptr);
    node->in_rom = 1;  // static glyph data, not freed with the list
    node->font.glyph_width = glyph_width;
    node->font.cell_width = cell_width;
    node->font.glyph_height = glyph_height;
    node->font.cell_height = cell_height;
    node->font.glyph_map[4] = 0x0001;
    node->font.glyph_data = glyph;
    ASSERT_NE(gfx_use_font(node->font.number), nullptr);
  }
};

TEST_F(GfxChars, InkOnlyOverTheBackground) {
  gfx_set_screen(4);
  gfx_set_block(20, 40, 10, 30, 6);
  Picture want = Picture::of_screen();
  gfx_set_char(24, 20, 'A', 15);
  gfx_set_char(100, 100, ' ', 15);
  model_rom_char(want, pc::bios_font(0x03) + 8 * 'A', 8, 24, 20, paint(15));
  EXPECT_TRUE(same_picture(want, Picture::of_screen()));
  int ink = 0;
  for (uint8_t v : want.pixels) ink += v == 15;
  EXPECT_GT(ink, 8);  // the glyph has strokes, and the cell between them kept its colour
  EXPECT_LT(ink, 49);
}

TEST_F(GfxChars, TallFontAndRmw) {
  ASSERT_NE(gfx_use_font(1), nullptr);
  gfx_set_screen(0);
  for (int16_t x = 0; x < 320; x++) gfx_set_vline(x, 0, 199, uint8_t(x));
  Picture want = Picture::of_screen();
  Increment inc;
  gfx_rmw_char(50, 40, 'W', inc.t);
  gfx_frmw_char(60, 14, 0xDB, inc.t);
  gfx_fset_char(300, 199, 0xB1, 9);
  model_rom_char(want, pc::bios_font(0x02) + 14 * 'W', 14, 50, 40, through(inc.t));
  model_rom_char(want, pc::bios_font(0x02) + 14 * 0xDB, 14, 60, 14, through(inc.t));
  model_rom_char(want, pc::bios_font(0x02) + 14 * 0xB1, 14, 300, 199, paint(9));
  EXPECT_TRUE(same_picture(want, Picture::of_screen()));
}

// The whole cell, the column right of it and the reference row included, must be inside.
TEST_F(GfxChars, WholeCellOrNothing) {
  const struct {
    int16_t x, y;
    bool drawn;
  } cases[] = {{311, 100, true}, {312, 100, false}, {0, 8, true},    {0, 7, false},
               {-1, 100, false}, {5, 199, true},    {5, 200, false}, {5, 32767, false}};
  Increment inc;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    for (int form = 0; form < 2; form++) {
      gfx_set_screen(0);
      Picture want(320, 200);
      if (c.drawn) model_rom_char(want, pc::bios_font(0x03) + 8 * 'M', 8, c.x, c.y, paint(1));
      if (form == 0)
        gfx_set_char(c.x, c.y, 'M', 1);
      else
        gfx_rmw_char(c.x, c.y, 'M', inc.t);
      EXPECT_TRUE(same_picture(want, Picture::of_screen()));
    }
  }
}

TEST_F(GfxChars, CodesWithoutGlyphDrawNothing) {
  gfx_set_screen(2);
  const Picture want = Picture::of_screen();
  Increment inc;
  for (int code : {128, 200, 255}) {
    gfx_set_char(40, 40, uint8_t(code), 1);
    gfx_fset_char(40, 40, uint8_t(code), 1);
    gfx_rmw_char(40, 40, uint8_t(code), inc.t);
    gfx_frmw_char(40, 40, uint8_t(code), inc.t);
  }
  EXPECT_TRUE(same_picture(want, Picture::of_screen()));
}

// A font read from a file with glyphs wider than one byte: every row starts on a fresh
// byte and the bits beyond the glyph width are not drawn.
TEST_F(GfxChars, WideGlyphRowsStartOnFreshBytes) {
  static const uint8_t glyph[] = {0xFF, 0xFF, 0x80, 0x70, 0x81, 0x00};  // 10 wide, 3 rows
  ASSERT_NO_FATAL_FAILURE(use_font_of(glyph, 10, 12, 3, 4));
  gfx_set_screen(0);
  gfx_set_char(10, 20, 79, 1);
  Picture want(320, 200);
  for (int c = 0; c < 10; c++) want.at(10 + c, 16) = 1;
  want.at(10, 17) = 1;
  want.at(19, 17) = 1;
  want.at(10, 18) = want.at(17, 18) = 1;
  EXPECT_TRUE(same_picture(want, Picture::of_screen()));
}

// A font may have glyphs wider than their cell or reaching below the reference row. The
// clipped forms draw such a glyph only when all of it lies inside the clip rectangle.
TEST_F(GfxChars, GlyphBeyondItsCellIsDrawnWholeInsideOrNotAtAll) {
  static const uint8_t ink[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // 12 wide, 6 rows
  ASSERT_NO_FATAL_FAILURE(use_font_of(ink, 12, 4, 6, 2));
  gfx_mode.x_max = 300, gfx_mode.y_max = 150;
  const struct {
    int16_t x, y;
    bool drawn;
  } cases[] = {{289, 100, true}, {290, 100, false}, {296, 100, false},
               {50, 147, true},  {50, 148, false},  {50, 150, false}};
  Increment inc;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    for (int form = 0; form < 2; form++) {
      gfx_fset_block(0, 319, 0, 199, 0);
      Picture want(320, 200);
      if (c.drawn) model_rect(want, {0, 319, 0, 199}, c.x, c.x + 11, c.y - 2, c.y + 3, paint(1));
      if (form == 0)
        gfx_set_char(c.x, c.y, 79, 1);
      else
        gfx_rmw_char(c.x, c.y, 79, inc.t);
      EXPECT_TRUE(same_picture(want, Picture::of_screen()));
    }
  }
}

}  // namespace
