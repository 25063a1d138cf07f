/*
 * Checks the text in the four status boxes by comparing pixels rather than strings. A test sets
 * the game's global variables and calls a display function. `shows` then copies the box, prints
 * the expected lines over it and compares the two copies, so a match means that the reprint
 * changed nothing. The globals outlive a test, so the fixture resets them after it has started
 * graphics and drawn the boxes.
 */
#include "game/status.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/clock.h"
#include "game/colors.h"
#include "game/layout.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "gui/gui.h"
#include "support/machine.h"

namespace {

// Rows are found by the screen's pitch and not its width, so the copy also holds where rows are
// padded.
std::vector<uint8_t> area(const TXTBOX& tb) {
  const pc::Screen s = pc::screen();
  std::vector<uint8_t> out;
  for (int y = tb.box.y; y < tb.box.y + tb.box.height; y++)
    for (int x = tb.box.x; x < tb.box.x + tb.box.width; x++)
      out.push_back(s.pixels[static_cast<size_t>(y) * s.pitch + x]);
  return out;
}

// The panel in the 320 x 200 mode; each check prints the expected lines into the same
// box again and demands that not a pixel changes.
class Status : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(init_graphics(0), 1);
    for (TXTBOX* tb : {&score_box, &time_box, &blks_box, &setup_box}) draw_txtbox(tb);
    score = 0;
    blocks = 0;
    game_seconds = 0;
    // No game second is -1, so the first unforced display_time(0) sees a change and writes.
    shown_seconds = -1;
    speed = 0;
    level = 0;
    board = 0;
    random_board = 0;
  }
  void TearDown() override { gfx_shutdown(); }

  // The reprint stays in the box: after a failed check it holds the expected lines, not what the
  // game drew. A line that is not listed is not reprinted and so goes unchecked.
  static ::testing::AssertionResult shows(TXTBOX* tb, std::vector<std::string> lines) {
    const std::vector<uint8_t> shown = area(*tb);
    for (size_t i = 0; i < lines.size(); i++)
      print_in_box(tb, lines[i].c_str(), static_cast<int16_t>(i));
    if (area(*tb) == shown) return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string& l : lines) all += "[" + l + "]";
    return ::testing::AssertionFailure() << "the box does not show " << all;
  }

  test::Machine machine_;
};

TEST_F(Status, Score) {
  struct Case {
    int32_t score;
    const char* text;
  } cases[] = {
      {0, "       0"},        {5466, "    5466"},      {-12, "     -12"},
      {99999999, "99999999"}, {123456789, "12345678"},  // nine characters, cut to the box's eight
  };
  for (const Case& c : cases) {
    score = c.score;
    display_score();
    EXPECT_TRUE(shows(&score_box, {c.text})) << c.score;
  }
  score = 0;
  display_score();
  EXPECT_FALSE(shows(&score_box, {"0"}));  // the padding is part of the text
}

TEST_F(Status, Blocks) {
  for (int16_t n : {208, 7, 0}) {
    blocks = n;
    display_blocks();
    EXPECT_TRUE(shows(&blks_box, {std::to_string(n)}));
  }
}

TEST_F(Status, Time) {
  struct Case {
    int16_t seconds;
    const char* text;
  } cases[] = {{0, " 0:00"}, {61, " 1:01"}, {599, " 9:59"}, {6000, "100:00"}};
  // Minutes are padded to two places and may grow to three: 599 is 9 * 60 + 59 and gives " 9:59",
  // while 6000 is 100 * 60 and gives "100:00".
  for (const Case& c : cases) {
    game_seconds = c.seconds;
    display_time(1);
    EXPECT_TRUE(shows(&time_box, {c.text})) << c.seconds;
    EXPECT_EQ(shown_seconds, c.seconds);
  }
}

TEST_F(Status, TimeIsWrittenOnlyWhenTheSecondChangesUnlessForced) {
  game_seconds = 5;
  display_time(0);
  EXPECT_TRUE(shows(&time_box, {" 0:05"}));
  // Printing directly leaves shown_seconds at 5, so the next unforced call must keep this text.
  print_in_box(&time_box, "XX", 0);
  display_time(0);
  EXPECT_TRUE(shows(&time_box, {"XX"}));
  display_time(1);
  EXPECT_TRUE(shows(&time_box, {" 0:05"}));
  game_seconds = 6;
  display_time(0);
  EXPECT_TRUE(shows(&time_box, {" 0:06"}));
}

TEST_F(Status, Setup) {
  speed = 1;
  level = 2;
  board = 7;
  display_setup(0);
  EXPECT_TRUE(shows(&setup_box, {"MEDIUM", "EXPERT", "0007"}));

  random_board = 1;
  display_setup(0);
  EXPECT_TRUE(shows(&setup_box, {"MEDIUM", "EXPERT", "RANDOM"}));
  display_setup(1);  // a game shows the number it drew
  EXPECT_TRUE(shows(&setup_box, {"MEDIUM", "EXPERT", "0007"}));

  speed = 0;
  level = 0;
  board = 1234;
  random_board = 0;
  display_setup(1);
  EXPECT_TRUE(shows(&setup_box, {"SLOW", "BEGINNER", "1234"}));
  speed = 2;
  level = 1;
  display_setup(0);
  EXPECT_TRUE(shows(&setup_box, {"FAST", "NORMAL", "1234"}));
}

TEST_F(Status, SetupLeavesALineAloneForAnUnknownValue) {
  print_in_box(&setup_box, "old", 0);
  print_in_box(&setup_box, "old", 1);
  // Names exist for 0 to 2, so 3 and -1 lie just beyond the two ends; the board line is still
  // written.
  speed = 3;
  level = -1;
  board = 12;
  display_setup(0);
  EXPECT_TRUE(shows(&setup_box, {"old", "old", "0012"}));
}

}  // namespace
