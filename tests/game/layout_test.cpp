/*
 * Checks the screen layout that init_graphics computes into global boxes, text boxes and buttons
 * for a given graphics mode. Two modes are pinned to literal coordinates, and every mode the
 * default card offers is then checked against relations that must hold at any resolution. The
 * remaining tests cover what a successful start leaves on the adapter, and what a failed start
 * reports, releases and switches off. init_graphics returns 1 on success and 0 on failure, and
 * each successful call in a loop is paired with gfx_shutdown before the next.
 */
#include "game/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "game/colors.h"
#include "game/screen_rig.h"

namespace {

using Rect = std::tuple<int, int, int, int>;  // x, y, width, height
using Point = std::tuple<int, int>;

Rect rect(const BOX& b) {
  return {b.x, b.y, b.width, b.height};
}
Point at(const BOX& b) {
  return {b.x, b.y};
}

class Layout : public rig::Screen {};

TEST_F(Layout, StandardMode) {
  ASSERT_EQ(init_graphics(0), 1);
  // Most distances are multiples of a unit g = height / 95 in whole numbers, here 200 / 95 = 2.
  // The game box starts at 2g = 4, and the panel on its right at 4 + 232 + 2g = 240.
  EXPECT_EQ(rect(screen_box), Rect(0, 0, 320, 200));
  EXPECT_EQ(screen_box.border, 2);
  EXPECT_EQ(rect(game_box), Rect(4, 4, 232, 192));
  EXPECT_EQ(game_box.border, 2);
  EXPECT_EQ(map_size, 14);
  EXPECT_EQ(rect(title_box), Rect(16, 10, 288, 106));
  EXPECT_EQ(rect(copy_box.box), Rect(19, 126, 282, 50));
  // Help, records and name boxes are centred in the game box: x = 4 + (232 - 226) / 2 = 7 and y =
  // 4 + (192 - 146) / 2 = 27.
  EXPECT_EQ(rect(help_box.box), Rect(7, 27, 226, 146));
  EXPECT_EQ(hiscore_box.cols, 27);
  EXPECT_EQ(rect(hiscore_box.box), Rect(7, 43, 226, 114));
  EXPECT_EQ(rect(name_box.box), Rect(51, 83, 138, 34));
  EXPECT_EQ(at(score_box.box), Point(240, 8));
  EXPECT_EQ(at(time_box.box), Point(240, 40));
  EXPECT_EQ(at(blks_box.box), Point(240, 72));
  EXPECT_EQ(at(setup_box.box), Point(240, 104));
  // Pause and play occupy the same place, so only one of them can be visible at a time.
  EXPECT_EQ(at(ppause_button.box), Point(240, 154));
  EXPECT_EQ(at(pplay_button.box), Point(240, 154));
  EXPECT_EQ(at(pmenu_button.box), Point(240, 174));
  for (int i = 0; i < menu_button_count; ++i)
    EXPECT_EQ(at(menu_buttons[i].box), Point(8, 8 + 20 * i)) << i;
}

TEST_F(Layout, Mode640x480) {
  ASSERT_EQ(init_graphics(2), 1);
  EXPECT_EQ(gfx_font.number, 1);
  // Here g is 480 / 95 = 5, so the game box starts at 10 and the panel at 10 + 531 + 10 = 551.
  EXPECT_EQ(rect(game_box), Rect(10, 10, 531, 460));
  EXPECT_EQ(game_box.border, 5);
  EXPECT_EQ(map_size, 21);
  EXPECT_EQ(rect(title_box), Rect(100, 25, 440, 167));
  EXPECT_EQ(at(score_box.box), Point(551, 20));
  EXPECT_EQ(at(time_box.box), Point(551, 64));
  EXPECT_EQ(at(blks_box.box), Point(551, 108));
  EXPECT_EQ(at(setup_box.box), Point(551, 152));
  EXPECT_EQ(at(ppause_button.box), Point(551, 229));
  EXPECT_EQ(at(pplay_button.box), Point(551, 229));
  EXPECT_EQ(at(pmenu_button.box), Point(551, 258));
  EXPECT_EQ(hiscore_box.cols, 50);
  for (int i = 0; i < menu_button_count; ++i)
    EXPECT_EQ(at(menu_buttons[i].box), Point(20, 20 + 29 * i)) << i;
}

TEST_F(Layout, WidgetsCarryTheirTextsKeysAndColours) {
  ASSERT_EQ(init_graphics(0), 1);
  // The i-th letter belongs to the i-th caption below; both follow the order of menu_buttons.
  const char* keys = "PQHSLBR";
  const std::vector<std::string> captions = {"PLAY",  "QUIT",  "HELP",   "SPEED",
                                             "LEVEL", "BOARD", "RECORDS"};
  for (int i = 0; i < menu_button_count; ++i) {
    EXPECT_EQ(menu_buttons[i].hotkey, keys[i]);
    EXPECT_EQ(menu_buttons[i].caption, captions[i]);
    EXPECT_EQ(menu_buttons[i].box.fill_color, color_grey);
    EXPECT_EQ(menu_buttons[i].box.top_right_color, color_light);
    EXPECT_EQ(menu_buttons[i].key_color, color_text);
    EXPECT_EQ(menu_buttons[i].caption_color, color_caption);
  }
  EXPECT_EQ(std::string(ppause_button.caption) + pplay_button.caption + pmenu_button.caption,
            "PAUSEPLAYMENU");
  EXPECT_EQ(
      std::string(1, ppause_button.hotkey) + char(pplay_button.hotkey) + char(pmenu_button.hotkey),
      "PPM");
  EXPECT_EQ(std::string(score_box.caption) + time_box.caption + blks_box.caption +
                setup_box.caption + hiscore_box.caption,
            "SCORETIMEBLOCKSSETUPRECORDS");
  // These boxes have no caption at all, so code that walks over text boxes must allow for a null
  // pointer.
  for (const TXTBOX* tb : {&copy_box, &help_box, &name_box}) EXPECT_EQ(tb->caption, nullptr);
  EXPECT_EQ(setup_box.rows, 3);
  EXPECT_EQ(hiscore_box.rows, 13);
  // Text boxes are sunken, the game and title boxes raised green.
  EXPECT_EQ(score_box.box.top_right_color, color_dark);
  EXPECT_EQ(copy_box.box.fill_color, color_inside);
  EXPECT_EQ(game_box.fill_color, color_green);
  EXPECT_EQ(title_box.top_right_color, color_green_light);
  EXPECT_EQ(title_box.bottom_left_color, color_green_dark);
}

TEST_F(Layout, EndsWithTheHiddenPaletteAndTheGreyScreen) {
  ASSERT_EQ(init_graphics(0), 1);
  uint8_t dac[768];
  pc::dac_read_all(dac);
  for (int i = 0; i < 256; ++i) {
    // The adapter keeps 6 bits per colour component, so the 8-bit palette values arrive shifted
    // right by two.
    ASSERT_EQ(dac[3 * i], hide_pal[i].red >> 2) << i;
    ASSERT_EQ(dac[3 * i + 1], hide_pal[i].green >> 2) << i;
    ASSERT_EQ(dac[3 * i + 2], hide_pal[i].blue >> 2) << i;
  }
  // For map_size 14 this is entry 71, one past the last ramp entry 70, which the hidden palette
  // also shows as board green.
  EXPECT_EQ(hide_pal[64 + map_size / 2].green, 120);  // the ramp is built for this size
  EXPECT_EQ(rig::pixel(160, 100), color_grey);
  // The border is 2 pixels wide, light along the top and right and dark along the left and bottom.
  // x = 1 and x = 318 are its inner columns, and the two left corners take the colour of the top
  // and bottom edges.
  EXPECT_EQ(rig::pixel(0, 0), color_light);
  EXPECT_EQ(rig::pixel(0, 199), color_dark);
  EXPECT_EQ(rig::pixel(1, 100), color_dark);
  EXPECT_EQ(rig::pixel(318, 100), color_light);
}

// Every widget, with its caption, on the screen.
void expect_on_screen(const std::string& name, int x, int y, int width, int height) {
  SCOPED_TRACE(name);
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  // x + width is one past the last column, so a widget may end exactly at the screen edge.
  EXPECT_LE(x + width, gfx_mode.width);
  EXPECT_LE(y + height, gfx_mode.height);
}

TEST_F(Layout, EveryModeOfTheDefaultCard) {
  // The mode numbers are collected in a session of their own, which is shut down before
  // init_graphics starts the system again for each mode.
  ASSERT_EQ(gfx_init_system(), 1);
  std::vector<int16_t> modes;
  // Modes are numbered from 0 without gaps, so the first number refused ends the list.
  for (int16_t n = 0; gfx_query_mode(n); ++n) modes.push_back(n);
  gfx_shutdown();
  ASSERT_GE(modes.size(), 7u);  // mode 0 and six VESA modes
  for (int16_t mode : modes) {
    ASSERT_EQ(init_graphics(mode), 1) << mode;
    SCOPED_TRACE(testing::Message()
                 << "mode " << mode << ": " << gfx_mode.width << " x " << gfx_mode.height);
    const int g = gfx_mode.height / 95;
    // The title box holds exactly 20 x 7 blocks.
    EXPECT_EQ((title_box.width - 4 * title_box.border) / map_size, 20);
    // In 320 x 200 this is (106 - 8) / 14 = 7, and in 640 x 480 it is (167 - 20) / 21 = 7.
    EXPECT_EQ((title_box.height - 4 * title_box.border) / map_size, 7);
    // The board has about map_size rows.
    const int rows = (game_box.height - 4 * game_box.border) / map_size;
    // The division drops a partial row: (192 - 8) / 14 gives 13 rows for block size 14, and (460 -
    // 20) / 21 gives 20 for block size 21.
    EXPECT_GE(rows, map_size - 2);
    EXPECT_LE(rows, map_size);
    EXPECT_LE(hiscore_box.cols, 50);
    EXPECT_EQ(copy_box.box.y, title_box.y + title_box.height + 5 * g);
    EXPECT_LE(copy_box.box.y + copy_box.box.height, gfx_mode.height);
    for (const BOX* b : {&screen_box, &game_box, &title_box})
      expect_on_screen("box", b->x, b->y, b->width, b->height);
    // full_height, and full_width for the buttons below, replace the plain box size so that the
    // caption has to fit on the screen too.
    for (const TXTBOX* tb : {&score_box, &time_box, &blks_box, &setup_box, &copy_box, &help_box,
                             &hiscore_box, &name_box})
      expect_on_screen(tb->caption ? tb->caption : "text box", tb->box.x, tb->box.y, tb->box.width,
                       tb->full_height);
    for (const BUTTON* b : {&ppause_button, &pplay_button, &pmenu_button})
      expect_on_screen(b->caption, b->box.x, b->box.y, b->full_width, b->box.height);
    for (const BUTTON& b : menu_buttons)
      expect_on_screen(b.caption, b.box.x, b.box.y, b.full_width, b.box.height);
    // Status panel and game buttons right of the game box; help and records inside it.
    EXPECT_GT(score_box.box.x, game_box.x + game_box.width);
    for (const TXTBOX* tb : {&help_box, &hiscore_box, &name_box}) {
      EXPECT_GE(tb->box.x, game_box.x);
      EXPECT_LE(tb->box.x + tb->box.width, game_box.x + game_box.width);
    }
    gfx_shutdown();
  }
}

// Uses its own machine instead of the fixture because the card must be missing before
// init_graphics runs.
TEST(LayoutFailure, NoVgaCard) {
  pc::Config config;
  config.card = pc::card_profile(pc::Card::no_vga);
  test::Machine machine(config);
  EXPECT_EQ(init_graphics(0), 0);
  EXPECT_EQ(machine.stdout_text(), "\nERROR: VGA card not available\n\n");
  EXPECT_FALSE(pc::screen().graphics);
}

TEST_F(Layout, UnknownModeShutsDownAndReports) {
  for (int16_t mode : {-1, 99}) {
    EXPECT_EQ(init_graphics(mode), 0);
    EXPECT_FALSE(pc::screen().graphics);
    EXPECT_EQ(gfx_init_done, 0);
  }
  // The output accumulates over both calls, so the message appears once for each refused mode.
  EXPECT_EQ(machine_.stdout_text(),
            "\nERROR: Graphics mode not available\n\n\nERROR: Graphics mode not available\n\n");
}

// A first, undisturbed run counts the allocations of init_graphics; the loop then repeats the
// start on a new machine for each n, with the n-th allocation failing.
TEST(LayoutFailure, EveryAllocationFailingShutsTheGraphicsDown) {
  long count = 0;
  {
    test::Machine machine;
    ASSERT_EQ(init_graphics(0), 1);
    count = pc::heap_stats().allocations;
    gfx_shutdown();
  }
  // With a count of zero the loop would never run and the test would pass without checking
  // anything.
  ASSERT_GT(count, 0);
  const std::string mode_failed = "\nERROR: Graphics mode not available\n\n";
  const std::string font_failed = "\nERROR: Graphics font information not available\n\n";
  for (long n = 1; n <= count; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count);
    test::Machine machine;
    // Taken after the machine is set up, so that only blocks left behind by init_graphics show up
    // as a difference.
    const long live_before = pc::heap_stats().live;
    pc::heap_fail_nth(n);
    const int16_t result = init_graphics(0);
    const std::string out = machine.stdout_text();
    if (result == 1) {
      // A mode or font entry left out at start-up still leaves a usable system.
      EXPECT_EQ(out, "");
      gfx_shutdown();
      continue;
    }
    // No gfx_shutdown follows on this path: init_graphics must already have left graphics mode and
    // freed its memory before returning 0.
    EXPECT_TRUE(out == mode_failed || out == font_failed ||
                out == "\nERROR: VGA card not available\n\n")
        << out;
    if (n == count) {
      EXPECT_EQ(out, font_failed);  // the font's glyph table comes last
    }
    EXPECT_FALSE(pc::screen().graphics);
    EXPECT_EQ(pc::heap_stats().live, live_before);
    EXPECT_EQ(pc::heap_stats().bad_frees, 0);
  }
}

}  // namespace
