/*
 * Checks the box, text box and button widgets by reading pixels back from the simulated 320 x 200
 * screen. An init call fills in sizes and offsets, the test then places the widget by setting
 * box.x and box.y, and the draw, undraw and table calls work from those fields. Expected text is
 * drawn with the library's own gfx_set_char, so these tests judge position, font, colour and
 * clearing rather than glyph shapes. That reference drawing uses the same screen and must be
 * captured before the widget is drawn.
 */
#include "gui/gui.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/gfx.h"
#include "pc/pc.h"
#include "support/machine.h"

namespace {

// All six values differ, so a colour used in the wrong role is noticed.
constexpr uint8_t bg = 16, fill = 19, light = 17, dark = 18, ink = 20, caption_ink = 1;

// Rows are pitch bytes apart, which need not equal the width. Coordinates are not checked and must
// lie on the screen.
uint8_t pixel(int x, int y) {
  const pc::Screen s = pc::screen();
  return s.pixels[static_cast<size_t>(y) * s.pitch + x];
}

// Copies a rectangle row by row with both ends included, so (x, y) is found at (y - y1) * (x2 - x1
// + 1) + (x - x1).
std::vector<uint8_t> area(int x1, int x2, int y1, int y2) {
  std::vector<uint8_t> out;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) out.push_back(pixel(x, y));
  return out;
}

// The 320 x 200 mode with font 0 current and a uniform background.
class Widgets : public ::testing::Test {
 protected:
  // The order matters: the mode list must exist before a mode is chosen, and the mode must be set
  // before the screen is filled.
  Widgets() {
    gfx_init_system();
    gfx_use_mode(0);
    gfx_use_font(0);
    gfx_set_screen(bg);
  }
  ~Widgets() override { gfx_shutdown(); }

  // What the string looks like drawn character by character from (x, y) on `under`.
  std::vector<uint8_t> reference(const char* s, int x, int y, int x1, int x2, int y1, int y2,
                                 uint8_t under, uint8_t color) {
    // Overwrites the given area and leaves the text on the screen, so callers clear it afterwards.
    // Glyphs come from whichever font is current, and y is the row just below them.
    gfx_set_block(x1, x2, y1, y2, under);
    for (; *s; ++s, x += gfx_font.cell_width) gfx_set_char(x, y, *s, color);
    return area(x1, x2, y1, y2);
  }

  // Being a member, the machine is built before the constructor body calls the library and
  // destroyed after the destructor body has shut it down.
  test::Machine machine_;
};

// The frame art: T top-right colour, B bottom-left colour, f fill.
void expect_art(const std::vector<std::string>& art, int x0, int y0) {
  for (size_t r = 0; r < art.size(); ++r)
    for (size_t c = 0; c < art[r].size(); ++c) {
      // Any letter other than T or B counts as fill.
      const uint8_t want = art[r][c] == 'T' ? light : art[r][c] == 'B' ? dark : fill;
      EXPECT_EQ(pixel(x0 + c, y0 + r), want) << "column " << c << ", row " << r;
    }
}

TEST_F(Widgets, BoxFrameRingsAndCorners) {
  BOX box;
  // Each border ring gives its top-left and bottom-right corner pixels to the top-right colour.
  // The two rings leave 10 - 4 = 6 by 8 - 4 = 4 pixels of fill.
  init_box(&box, 0, 0, 10, 8, 2, fill, light, dark);
  draw_box(&box);
  expect_art({"TTTTTTTTTT",  //
              "BTTTTTTTTT",  //
              "BBffffffTT",  //
              "BBffffffTT",  //
              "BBffffffTT",  //
              "BBffffffTT",  //
              "BBBBBBBBTT",  //
              "BBBBBBBBBT"},
             0, 0);
  EXPECT_EQ(pixel(10, 0), bg);
  EXPECT_EQ(pixel(0, 8), bg);
}

TEST_F(Widgets, BoxWithoutBorderIsAllFill) {
  BOX box;
  init_box(&box, 30, 40, 4, 3, 0, fill, light, dark);
  draw_box(&box);
  expect_art({"ffff", "ffff", "ffff"}, 30, 40);
  // One pixel around the 4 x 3 box is checked, corners included, to show that a zero border draws
  // no ring.
  for (int x = 29; x <= 34; ++x) {
    EXPECT_EQ(pixel(x, 39), bg);
    EXPECT_EQ(pixel(x, 43), bg);
  }
  for (int y = 40; y <= 42; ++y) {
    EXPECT_EQ(pixel(29, y), bg);
    EXPECT_EQ(pixel(34, y), bg);
  }
}

TEST_F(Widgets, UndrawBoxCoversExactlyTheDrawnArea) {
  BOX box;
  init_box(&box, 50, 60, 23, 17, 3, fill, light, dark);
  draw_box(&box);
  for (int y = 59; y <= 77; ++y)
    for (int x = 49; x <= 73; ++x) {
      // The last column is 50 + 23 - 1 = 72 and the last row 60 + 17 - 1 = 76; the scan goes one
      // pixel further on each side.
      const bool inside = x >= 50 && x <= 72 && y >= 60 && y <= 76;
      EXPECT_EQ(pixel(x, y) != bg, inside) << x << "," << y;
    }
  undraw_box(&box, bg);
  for (uint8_t v : area(49, 73, 59, 77)) ASSERT_EQ(v, bg);
}

struct TextBoxMeasures {
  int16_t font, cols, rows;
  const char* caption;
  int16_t width, height, text_dx, text_dy, caption_dx, caption_dy, full_height;
};

TEST_F(Widgets, TextBoxMeasures) {
  // A box adds 10 pixels to its text in both directions: 8 columns of 8 give 74, and 3 rows of 8
  // give 34. The caption is centred on the box, so SCORE starts at (74 - 40) / 2 = 17. With a
  // caption the full height grows by the cell height plus 6, as in 18 + 14 = 32; without one it
  // equals the box height.
  const TextBoxMeasures cases[] = {
      {0, 8, 1, "SCORE", 74, 18, 5, 13, 17, 28, 32},
      {0, 8, 3, "SETUP", 74, 34, 5, 13, 17, 44, 48},
      {1, 8, 1, "BLOCKS", 74, 24, 5, 19, 13, 40, 44},
      {1, 34, 5, nullptr, 282, 80, 5, 19, 0, 96, 80},
      {7, 27, 17, nullptr, 226, 146, 5, 13, 0, 156, 146},  // unknown font: font 0
  };
  for (const TextBoxMeasures& m : cases) {
    SCOPED_TRACE(testing::Message() << "font " << m.font << ", " << m.cols << " x " << m.rows);
    TXTBOX tb;
    // A non-zero pattern exposes fields that the init leaves unset, which zeroed memory could
    // hide.
    std::memset(&tb, 0x55, sizeof tb);
    init_text_box(&tb, m.font, m.cols, m.rows, m.caption, fill, dark, light, ink, caption_ink);
    EXPECT_EQ(tb.font, m.font == 7 ? 0 : m.font);
    EXPECT_EQ(tb.cols, m.cols);
    EXPECT_EQ(tb.rows, m.rows);
    // Compares pointers, not text: the widget keeps the caller's string, which must outlive it.
    EXPECT_EQ(tb.caption, m.caption);
    EXPECT_EQ(tb.box.x, 0);
    EXPECT_EQ(tb.box.y, 0);
    EXPECT_EQ(tb.box.width, m.width);
    EXPECT_EQ(tb.box.height, m.height);
    EXPECT_EQ(tb.box.border, 2);
    EXPECT_EQ(tb.box.fill_color, fill);
    EXPECT_EQ(tb.box.top_right_color, dark);
    EXPECT_EQ(tb.box.bottom_left_color, light);
    EXPECT_EQ(tb.text_color, ink);
    EXPECT_EQ(tb.caption_color, caption_ink);
    EXPECT_EQ(tb.text_dx, m.text_dx);
    EXPECT_EQ(tb.text_dy, m.text_dy);
    // Without a caption there is nothing to centre, so the table's 0 is only a filler.
    if (m.caption) {
      EXPECT_EQ(tb.caption_dx, m.caption_dx);
    }
    EXPECT_EQ(tb.caption_dy, m.caption_dy);
    EXPECT_EQ(tb.full_height, m.full_height);
  }
}

TEST_F(Widgets, ButtonMeasures) {
  struct Case {
    int16_t font;
    const char* caption;
    int16_t height, key_dy, full_width;
  };
  // The box is 17 wide and the caption starts 5 further on, at 22. The full width adds 8 per
  // character, so RECORDS gives 22 + 56 = 78; without a caption it is the box width alone.
  const Case cases[] = {
      {0, "RECORDS", 18, 13, 22 + 7 * 8},
      {1, "PLAY", 24, 19, 22 + 4 * 8},
      {1, nullptr, 24, 19, 17},
      {9, "QUIT", 18, 13, 22 + 4 * 8},  // unknown font: font 0
  };
  for (const Case& m : cases) {
    SCOPED_TRACE(testing::Message() << "font " << m.font);
    BUTTON b;
    std::memset(&b, 0x55, sizeof b);
    init_button(&b, m.font, 'R', m.caption, bg, light, dark, ink, caption_ink);
    EXPECT_EQ(b.font, m.font == 9 ? 0 : m.font);
    EXPECT_EQ(b.hotkey, 'R');
    EXPECT_EQ(b.caption, m.caption);
    EXPECT_EQ(b.box.x, 0);
    EXPECT_EQ(b.box.y, 0);
    EXPECT_EQ(b.box.width, 17);
    EXPECT_EQ(b.box.height, m.height);
    EXPECT_EQ(b.box.border, 2);
    EXPECT_EQ(b.key_dx, 5);
    EXPECT_EQ(b.key_dy, m.key_dy);
    EXPECT_EQ(b.caption_dx, 22);
    EXPECT_EQ(b.caption_dy, m.key_dy);
    EXPECT_EQ(b.full_width, m.full_width);
    EXPECT_EQ(b.key_color, ink);
    EXPECT_EQ(b.caption_color, caption_ink);
  }
}

TEST_F(Widgets, PrintInBoxClearsCutsAndCentres) {
  struct Case {
    const char* s;
    const char* shown;
    int offset;  // from the line's start
  };
  // A line holds 8 cells, or 64 pixels. MEDIUM takes 48 and starts at (64 - 48) / 2 = 8, the ten
  // letters are cut to eight, and the empty string just clears the line.
  const Case cases[] = {
      {"MEDIUM", "MEDIUM", 8}, {"ABCDEFGHIJ", "ABCDEFGH", 0}, {"ODD", "ODD", 20}, {"", "", 0}};
  TXTBOX tb;
  init_text_box(&tb, 0, 8, 3, nullptr, fill, dark, light, ink, 0);
  tb.box.x = 40;
  tb.box.y = 30;
  // Line 1 of the box: columns 45-108, reference row 30 + 13 + 8 = 51, cleared from row 43.
  const int x1 = 45, x2 = 108, y1 = 43, y2 = 51;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    const auto want = reference(c.shown, x1 + c.offset, y2, x1, x2, y1, y2, fill, ink);
    // The 99s inside must vanish while the one-pixel ring around the line must survive, which
    // catches clearing too little or too much.
    gfx_set_block(x1 - 1, x2 + 1, y1 - 1, y2 + 1, 99);  // stale text and surroundings
    print_in_box(&tb, c.s, 1);
    EXPECT_EQ(area(x1, x2, y1, y2), want);
    for (int x = x1 - 1; x <= x2 + 1; ++x) {
      EXPECT_EQ(pixel(x, y1 - 1), 99);
      EXPECT_EQ(pixel(x, y2 + 1), 99);
    }
    for (int y = y1; y <= y2; ++y) {
      EXPECT_EQ(pixel(x1 - 1, y), 99);
      EXPECT_EQ(pixel(x2 + 1, y), 99);
    }
  }
}

TEST_F(Widgets, PrintInBoxUsesItsOwnFontAndLeavesItCurrent) {
  TXTBOX tb;
  init_text_box(&tb, 1, 4, 2, nullptr, fill, dark, light, ink, 0);
  tb.box.x = 10;
  tb.box.y = 10;
  // Font 1: line 0 at reference row 10 + 19 = 29, 14 rows high.
  gfx_use_font(1);
  const auto want = reference("AB", 15 + 8, 29, 15, 46, 15, 29, fill, ink);
  // Makes the other font current, so a match shows that print_in_box selected the font of the box.
  gfx_use_font(0);
  gfx_set_block(15, 46, 15, 29, 0);
  print_in_box(&tb, "AB", 0);
  EXPECT_EQ(gfx_font.number, 1);
  EXPECT_EQ(area(15, 46, 15, 29), want);

  tb.font = 5;  // no such font: falls back to font 0 for good
  print_in_box(&tb, "AB", 0);
  // The fallback is written into the widget itself, not just applied for this call.
  EXPECT_EQ(tb.font, 0);
  EXPECT_EQ(gfx_font.number, 0);
}

TEST_F(Widgets, TextBoxCaptionDrawnAndErased) {
  TXTBOX tb;
  init_text_box(&tb, 0, 8, 1, "TIME", fill, dark, light, ink, caption_ink);
  tb.box.x = 100;
  tb.box.y = 50;
  // Caption "TIME": from column 100 + 21, reference row 50 + 28.
  const auto want = reference("TIME", 121, 78, 100, 173, 68, 81, bg, caption_ink);
  // Wipes the reference drawing; otherwise the comparison could pass without a caption being
  // drawn.
  gfx_set_screen(bg);
  draw_txtbox(&tb);
  EXPECT_EQ(area(100, 173, 68, 81), want);
  EXPECT_EQ(pixel(100, 50), dark);  // sunken: dark top
  // The box is 18 high, so row 67 is its last and this is the bottom-left corner.
  EXPECT_EQ(pixel(100, 67), light);
  undraw_txtbox(&tb, bg);
  // The area reaches beyond the full height of 32, so leftovers of the caption would show as well
  // as those of the box.
  for (uint8_t v : area(90, 190, 40, 90)) ASSERT_EQ(v, bg);
}

TEST_F(Widgets, TextBoxWithoutCaptionDrawsNothingBelow) {
  TXTBOX tb;
  init_text_box(&tb, 0, 6, 2, nullptr, fill, dark, light, ink, caption_ink);
  tb.box.x = 20;
  tb.box.y = 20;
  draw_txtbox(&tb);
  EXPECT_EQ(tb.full_height, tb.box.height);
  for (uint8_t v : area(0, 319, 20 + tb.box.height, 199)) ASSERT_EQ(v, bg);
}

TEST_F(Widgets, ButtonDrawHighlightRoundTripAndUndraw) {
  BUTTON b;
  init_button(&b, 0, 'Q', "QUIT", bg, light, dark, ink, caption_ink);
  b.box.x = 200;
  b.box.y = 100;
  // Hot key inside the box, caption to its right on the same reference row.
  const auto key = reference("Q", 205, 113, 205, 211, 105, 112, bg, ink);
  const auto caption = reference("QUIT", 222, 113, 222, 253, 105, 113, bg, caption_ink);
  gfx_set_screen(bg);
  draw_button(&b);
  const auto drawn = area(195, 260, 95, 122);
  EXPECT_EQ(area(205, 211, 105, 112), key);
  EXPECT_EQ(area(222, 253, 105, 113), caption);
  EXPECT_EQ(pixel(200, 100), light);
  EXPECT_EQ(pixel(200, 117), dark);

  uint8_t t[256], u[256];
  for (int v = 0; v < 256; ++v) t[v] = u[v] = v;
  // The four colours found in the box move to values the button does not use, and the second table
  // maps them back, so applying both must restore each pixel.
  t[bg] = 21, t[light] = 22, t[dark] = 23, t[ink] = 24;
  u[21] = bg, u[22] = light, u[23] = dark, u[24] = ink;
  rmw_button(&b, t);
  for (int y = 95; y <= 122; ++y)
    for (int x = 195; x <= 260; ++x) {
      // Highlighting covers the 17 x 18 box with the hot key; the caption beside it must keep its
      // pixels.
      const bool in_box = x >= 200 && x <= 216 && y >= 100 && y <= 117;
      // The saved area is 66 pixels wide, columns 195 to 260.
      const uint8_t before = drawn[(y - 95) * 66 + (x - 195)];
      EXPECT_EQ(pixel(x, y), in_box ? t[before] : before) << x << "," << y;
    }
  rmw_button(&b, u);
  EXPECT_EQ(area(195, 260, 95, 122), drawn);

  undraw_button(&b, bg);
  for (uint8_t v : area(195, 260, 95, 122)) ASSERT_EQ(v, bg);
}

TEST_F(Widgets, ButtonTextIsDrawnInItsOwnFont) {
  BUTTON b;
  init_button(&b, 1, 'M', "MENU", bg, light, dark, ink, caption_ink);
  b.box.x = 100;
  b.box.y = 60;
  // Font 1 measures: hot key at (105, 79), caption from (122, 79).
  struct Case {
    int16_t widget_font, current_font, drawn_with;
  };
  // In both cases the font current at the call is not the one expected, so drawing with whatever
  // is current would fail.
  const Case cases[] = {{1, 0, 1}, {6, 1, 0}};  // an unknown font falls back to font 0
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "widget font " << c.widget_font);
    gfx_use_font(c.drawn_with);
    const auto key = reference("M", 105, 79, 105, 111, 62, 79, bg, ink);
    const auto caption = reference("MENU", 122, 79, 122, 153, 62, 79, bg, caption_ink);
    gfx_set_screen(bg);
    gfx_use_font(c.current_font);
    // Changed after init_button, so the offsets remain those measured for font 1 and both cases
    // expect the text at row 79.
    b.font = c.widget_font;
    draw_button(&b);
    EXPECT_EQ(area(105, 111, 62, 79), key);
    EXPECT_EQ(area(122, 153, 62, 79), caption);
    EXPECT_EQ(gfx_font.number, c.drawn_with);
  }
}

}  // namespace
