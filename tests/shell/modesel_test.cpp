/*
 * Checks the console dialogue that lists the graphics modes and returns the chosen number, or -1
 * when none can be used. Each test builds a machine, with the default card or a changed one, and
 * run feeds it console input before calling select_mode. The full output is compared where wording
 * matters, otherwise the prompts are counted. Several tests also check that the graphics system is
 * released afterwards.
 */
#include "shell/modesel.h"

#include <gtest/gtest.h>

#include <string>

#include "gfx/gfx.h"
#include "pc/pc.h"
#include "support/machine.h"

namespace {

const char* const svga_listing =
    "Checking Graphics Card...\n"
    "\n  Mode 0:   320 x  200 pixels  Standard VGA mode\n"
    "  Mode 1:   640 x  400 pixels  Super VGA mode\n"
    "  Mode 2:   640 x  480 pixels  Super VGA mode\n"
    "* Mode 3:   800 x  600 pixels  Super VGA mode\n"
    "* Mode 4:  1024 x  768 pixels  Super VGA mode\n"
    "* Mode 5:  1280 x 1024 pixels  Super VGA mode\n"
    "* Mode 6:  1600 x 1200 pixels  Super VGA mode\n"
    "\n"
    "* WARNING - read TAVO!.DOC, Super VGA section before\n"
    "            using modes marked with an asterisk\n";

const std::string prompt = "\nEnter mode number to use: ";

// The search resumes one character after each match, so it ends once no further match is found.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

int16_t run(test::Machine& m, const char* input) {
  m.set_console_input(input);
  return select_mode();
}

TEST(SelectMode, ListsModesMarksLargeOnesAndTakesTheNumber) {
  test::Machine m;
  EXPECT_EQ(run(m, "4\n"), 4);
  EXPECT_EQ(m.stdout_text(), svga_listing + prompt + "4\n") << "the line is echoed";
  EXPECT_EQ(gfx_init_done, 0) << "the graphics system is released again";
  EXPECT_FALSE(pc::screen().graphics);
}

// Each refused line costs one more prompt: the first case has four bad lines and then 2, so five
// prompts. 65536 cut to 16 bits would be 0, a listed mode, so the range has to be checked on the
// full number. 007 is read as 7, above the highest mode, 6.
TEST(SelectMode, AsksAgainUntilAListedNumberIsTyped) {
  struct Case {
    const char* input;
    int16_t result;
    int prompts;
  };
  const Case cases[] = {
      {"\n 1\nx2\n7\n2\n", 2, 5},  // empty, leading space, letter, above the highest
      {"65536\n3\n", 3, 2},        // a long number is never taken for a small one
      {"999999999\n0\n", 0, 2},
      {"1abc\n", 1, 1},  // leading digits count
      {"006\n", 6, 1},
      {"007\n5\n", 5, 2},
  };
  for (const Case& c : cases) {
    test::Machine m;
    EXPECT_EQ(run(m, c.input), c.result) << c.input;
    EXPECT_EQ(count(m.stdout_text(), prompt), c.prompts) << c.input;
  }
}

// Both lines are refused and the third prompt meets the end of the input, which gives -1 instead
// of asking forever.
TEST(SelectMode, EndOfConsoleInputGivesUp) {
  test::Machine m;
  EXPECT_EQ(run(m, "9\nabc\n"), -1);
  EXPECT_EQ(count(m.stdout_text(), prompt), 3);
  EXPECT_EQ(gfx_init_done, 0);
}

// With only mode 0 left there is no number prompt, so running out of input still gives 0 here and
// not -1.
TEST(SelectMode, WithoutSuperVgaWaitsForAKeyAndUsesModeZero) {
  pc::Config config;
  config.card = pc::card_profile(pc::Card::no_vesa);
  for (const char* input : {"x", ""}) {  // a key, or no input left at all
    test::Machine m(config);
    EXPECT_EQ(run(m, input), 0);
    EXPECT_EQ(m.stdout_text(),
              "Checking Graphics Card...\n"
              "\n  Mode 0:   320 x  200 pixels  Standard VGA mode\n"
              "\n"
              "No VESA compatible Super VGA modes detected\n"
              "Press any key to use mode 0\n");
    EXPECT_EQ(gfx_init_done, 0);
  }
}

TEST(SelectMode, NoVgaIsRefused) {
  pc::Config config;
  config.card = pc::card_profile(pc::Card::no_vga);
  test::Machine m(config);
  EXPECT_EQ(run(m, "0\n"), -1);
  EXPECT_EQ(m.stdout_text(),
            "Checking Graphics Card...\n"
            "ERROR: Card is not VGA or SuperVGA, no 256 color modes exist\n");
}

// The default card's list is cut to modes within 640 x 480, so the highest number is 2. The
// asterisk warning must go when no listed mode carries a mark.
TEST(SelectMode, SmallModesOnlyHaveNoMarksAndNoWarning) {
  pc::Config config;
  std::vector<pc::VesaMode> small;
  for (const pc::VesaMode& mode : config.card.modes)
    if (mode.width <= 640 && mode.height <= 480) small.push_back(mode);
  config.card.modes = small;
  test::Machine m(config);
  EXPECT_EQ(run(m, "2\n"), 2);
  EXPECT_EQ(m.stdout_text(),
            "Checking Graphics Card...\n"
            "\n  Mode 0:   320 x  200 pixels  Standard VGA mode\n"
            "  Mode 1:   640 x  400 pixels  Super VGA mode\n"
            "  Mode 2:   640 x  480 pixels  Super VGA mode\n"
            "\n" +
                prompt + "2\n");
}

}  // namespace
