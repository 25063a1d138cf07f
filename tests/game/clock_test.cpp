/*
 * Drives the timer handler tick by tick, by direct calls and once through vector 1Ch of the test
 * machine. The clock's state is global and survives from test to test, so each test begins by
 * resetting it and starting game time.
 */
#include "game/clock.h"

#include <gtest/gtest.h>

#include "game/layout.h"
#include "support/machine.h"

namespace {

class Clock : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared by hand because reset_game_timer leaves the tick count alone.
    clock_tick = 0;
    // Each running tick adds map_size to the integrator; the numbers expected below rest on 14.
    map_size = 14;
    update_delay = 60;
    reset_game_timer();
    start_game_timer();
  }
  static void ticks(int n) {
    pc::Regs regs;
    for (int i = 0; i < n; i++) timer(regs);
  }
};

TEST_F(Clock, GameSecondsLast18TicksAnd19AfterEachMultipleOfFive) {
  struct Case {
    int ticks;
    int16_t seconds;
  };
  // Pairs such as 36 and 37 sit on both sides of a change of second. Ten seconds take 182 ticks,
  // which matches the PC timer's 18.2 ticks per second.
  const Case cases[] = {{17, 0}, {18, 1},  {36, 1},  {37, 2},  {90, 4},
                        {91, 5}, {108, 5}, {109, 6}, {181, 9}, {182, 10}};
  int done = 0;
  for (const Case& c : cases) {
    ticks(c.ticks - done);
    done = c.ticks;
    EXPECT_EQ(game_seconds, c.seconds) << "after " << c.ticks << " ticks";
  }
  EXPECT_EQ(clock_tick, 182u);
}

TEST_F(Clock, PollingLoopTakesOneStepEachTimeTheIntegratorPassesTheDelay) {
  int steps = 0;
  auto poll = [&] {
    if (update_integrator > update_delay) {
      steps++;
      update_integrator = static_cast<uint16_t>(update_integrator - update_delay);
    }
  };
  for (int t = 0; t < 30; t++) {
    ticks(1);
    for (int pass = 0; pass < 3; pass++) poll();
  }
  // 30 ticks add 420; six steps take 360 and leave 60, which does not exceed the delay. The next
  // tick makes 74, so a seventh step leaves 14.
  EXPECT_EQ(steps, 6);
  EXPECT_EQ(update_integrator, 60);
  ticks(1);
  poll();
  EXPECT_EQ(steps, 7);
  EXPECT_EQ(update_integrator, 14);
}

TEST_F(Clock, IntegratorWrapsAt16Bits) {
  update_integrator = 65530;
  ticks(1);
  // 65530 + 14 = 65544, which is 8 modulo 65536.
  EXPECT_EQ(update_integrator, 8);
}

TEST_F(Clock, StoppedTimeOnlyCountsTicksAndResumesMidSecond) {
  ticks(10);
  stop_game_timer();
  const uint16_t integrator = update_integrator;
  ticks(50);
  EXPECT_EQ(clock_tick, 60u);
  EXPECT_EQ(game_tick, 10);
  EXPECT_EQ(game_seconds, 0);
  EXPECT_EQ(update_integrator, integrator);

  start_game_timer();
  ticks(8);  // the partial second was kept: 10 + 8 = 18
  EXPECT_EQ(game_seconds, 1);
}

TEST_F(Clock, OnlyEnableOneRunsGameTime) {
  // Any value but 1 counts as stopped, even a nonzero one.
  game_time_enable = 2;
  ticks(40);
  EXPECT_EQ(game_seconds, 0);
  EXPECT_EQ(update_integrator, 0);
  EXPECT_EQ(clock_tick, 40u);
}

TEST_F(Clock, ResetStopsAndClearsEverythingButTheTickCount) {
  ticks(100);
  reset_game_timer();
  EXPECT_EQ(game_time_enable, 0);
  EXPECT_EQ(game_tick, 0);
  EXPECT_EQ(game_seconds, 0);
  EXPECT_EQ(update_integrator, 0);
  EXPECT_EQ(clock_tick, 100u);
}

TEST(ClockOnTheTimerVector, TheMachineRunsTheHandlerOncePerTick) {
  test::Machine machine;
  map_size = 14;
  clock_tick = 0;
  reset_game_timer();
  pc::dos_set_vector(0x1C, timer);
  start_game_timer();
  const uint64_t start = machine.ticks();
  // The limit on passes ends the loop with a failed check, not a hang, if the handler is never
  // run.
  for (int i = 0; i < 1000 && clock_tick < 37; i++) pc::halt();
  EXPECT_EQ(clock_tick, 37u);
  EXPECT_EQ(machine.ticks() - start, 37u);
  EXPECT_EQ(game_seconds, 2);
  stop_game_timer();
}

}  // namespace
