#include "shell/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/pc.h"
#include "support/machine.h"

namespace {

TEST(DosErrorHandler, FailsDiskErrorsWhereAllowedElseEndsWithTheMessage) {
  struct Case {
    uint8_t major, minor;
    uint16_t status;
    bool fail;
  };
  const Case cases[] = {
      {5, 0, 0x0800, true},    // disk error, Fail allowed
      {3, 31, 0x0802, true},   // drive number in the low byte does not matter
      {3, 30, 0x0800, false},  // DOS 3.30 itself is not later than 3.30
      {5, 0, 0x8800, false},   // not a disk
      {5, 0, 0x0000, false},   // Fail not allowed
  };
  for (const Case& c : cases) {
    pc::Config config;
    config.dos_major = c.major;
    config.dos_minor = c.minor;
    test::Machine m(config);
    pc::IntVector before = pc::dos_get_vector(0x1C);
    if (c.fail) {
      EXPECT_EQ(dos_error_handler(0x15, c.status, 0, 0), 3);
      EXPECT_EQ(m.console_text(), "");
      continue;
    }
    try {
      dos_error_handler(0x15, c.status, 0, 0);
      ADD_FAILURE() << "returned for status " << c.status;
    } catch (const pc::Exit& e) {
      EXPECT_EQ(e.code, 2);
    }
    EXPECT_EQ(m.console_text(), "\r\nDOS ERROR - Reboot System\r\n");
    EXPECT_EQ(m.stdout_text(), "");
    EXPECT_EQ(pc::dos_get_vector(0x1C), before);
  }
}

}  // namespace

#include "game/board.h"
#include "game/builder.h"
#include "game/clock.h"
#include "game/layout.h"
#include "game/settings.h"
#include "input/input.h"
#include "input/internal.h"

namespace {

// After a successful start-up: the clock on 1Ch, game time stopped and cleared.
void expect_up(const test::Machine&) {
  EXPECT_EQ(pc::dos_get_vector(0x1C), timer);
  EXPECT_NE(old_timer_vector, nullptr);
  EXPECT_EQ(game_time_enable, 0);
  EXPECT_EQ(game_seconds, 0);
  EXPECT_EQ(update_integrator, 0);
  EXPECT_EQ(test_key(), 0) << "the key that ended the title was taken";
  EXPECT_TRUE(pc::screen().graphics);
}

TEST(Startup, AKeyWaitingEndsTheTitleAtItsFirstPass) {
  test::Machine m({}, "key a\n");
  ASSERT_EQ(startup(0), 1);
  expect_up(m);
  EXPECT_EQ(title_board.burning, 4) << "no fire step counted yet";
  EXPECT_LT(m.ticks(), 3u);
  shutdown();
  EXPECT_EQ(old_timer_vector, nullptr);
  EXPECT_FALSE(pc::screen().graphics);
  freeall();
}

// The screen after a start-up whose title is ended by a key arriving on timer tick k.
std::vector<uint8_t> title_left_at(int k) {
  test::Machine m({}, "wait " + std::to_string(k) + "\nkey a\n");
  EXPECT_EQ(startup(0), 1);
  pc::Screen s = pc::screen();
  std::vector<uint8_t> pixels(s.pixels, s.pixels + s.pitch * s.height);
  shutdown();
  freeall();
  return pixels;
}

// A fire step that falls due on the tick that brings the key is still taken: the title
// loop steps the fire before it looks for a key.
TEST(Startup, StepDueWithTheKeyIsTakenFirst) {
  std::vector<uint8_t> before = title_left_at(1);
  // Steps taken up to tick k, by the clock rule: map_size per tick, 26 per step.
  std::vector<int> steps(12, 0);
  uint16_t integrator = 0;
  for (int k = 1; k < 12; k++) {
    integrator = static_cast<uint16_t>(integrator + map_size);
    steps[k] = steps[k - 1];
    while (integrator > 26) {  // one step a pass, as many passes as a tick allows
      integrator = static_cast<uint16_t>(integrator - 26);
      steps[k]++;
    }
  }
  for (int k = 2; k < 12; k++) {
    std::vector<uint8_t> now = title_left_at(k);
    EXPECT_EQ(now == before, steps[k] == steps[k - 1]) << "key on tick " << k;
    before = now;
  }
}

TEST(Startup, TitleBurnsOutByItselfThenWaitsForAKey) {
  test::Machine m({}, "wait 20000\nclick right\n");
  ASSERT_EQ(startup(0), 1);
  expect_up(m);
  EXPECT_EQ(title_board.burning, 0);
  EXPECT_GE(m.ticks(), 20000u);
  shutdown();
  freeall();
}

TEST(Startup, MouseMotionIsNotAKeyButAnArrowIs) {
  test::Machine m({}, "wait 20\nmouse 500 500\nwait 20\nkey up\n");
  ASSERT_EQ(startup(0), 1);
  expect_up(m);
  EXPECT_GE(m.ticks(), 40u);
  shutdown();
  freeall();
}

TEST(Startup, UnusableModeFailsWithInputShutDown) {
  test::Machine m;
  EXPECT_EQ(startup(-1), 0);
  EXPECT_EQ(m.stdout_text(), "\nERROR: Graphics mode not available\n\n");
  EXPECT_EQ(input_init_done, 0);
  EXPECT_EQ(old_timer_vector, nullptr);
  EXPECT_FALSE(pc::screen().graphics);
}

TEST(Startup, CriticalErrorUndoesTheStartUp) {
  test::Machine m({}, "key a\n");
  pc::IntVector before = pc::dos_get_vector(0x1C);
  long live_before = pc::heap_stats().live;
  ASSERT_EQ(startup(0), 1);
  try {
    dos_error_handler(0x15, 0x8000, 0, 0);
    ADD_FAILURE() << "returned";
  } catch (const pc::Exit& e) {
    EXPECT_EQ(e.code, 2);
  }
  EXPECT_FALSE(pc::screen().graphics);
  EXPECT_EQ(pc::dos_get_vector(0x1C), before);
  EXPECT_EQ(input_init_done, 0);
  EXPECT_EQ(pc::heap_stats().live, live_before);
  EXPECT_EQ(pc::heap_stats().bad_frees, 0);
}

// The board builder's end for want of memory goes through the shutdown that startup hooks in.
TEST(Startup, BuilderOutOfMemoryUndoesTheStartUp) {
  test::Machine m({}, "key a\n");
  pc::IntVector before = pc::dos_get_vector(0x1C);
  ASSERT_EQ(startup(0), 1);
  pc::heap_fail_nth(1);
  try {
    make_new_board(&game_board);
    ADD_FAILURE() << "returned";
  } catch (const pc::Exit& e) {
    EXPECT_EQ(e.code, 2);
  }
  EXPECT_EQ(m.stdout_text(), "\nERROR: Insufficient RAM for board builder stack\n\n");
  EXPECT_FALSE(pc::screen().graphics);
  EXPECT_EQ(pc::dos_get_vector(0x1C), before);
  EXPECT_EQ(old_timer_vector, nullptr);
  EXPECT_EQ(input_init_done, 0);
  freeall();
}

}  // namespace
