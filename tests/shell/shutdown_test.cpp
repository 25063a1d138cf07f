/*
 * Checks that shutdown undoes only what is in place, so it can be called early or twice. The saved
 * timer vector is its sign that the clock was installed: null means vector 1Ch is left alone.
 */
#include <gtest/gtest.h>

#include "game/clock.h"
#include "game/layout.h"
#include "gfx/gfx.h"
#include "input/input.h"
#include "shell/startup.h"
#include "support/machine.h"

namespace {

TEST(Shutdown, BeforeAnythingIsUpChangesNothing) {
  test::Machine machine;
  const pc::IntVector timer_before = pc::dos_get_vector(0x1C);
  const pc::IntVector keyboard_before = pc::dos_get_vector(0x15);
  // This global outlives a test, so it is cleared here in case an earlier one left it set.
  old_timer_vector = nullptr;
  shutdown();
  shutdown();
  EXPECT_EQ(pc::dos_get_vector(0x1C), timer_before);
  EXPECT_EQ(pc::dos_get_vector(0x15), keyboard_before);
  EXPECT_FALSE(pc::screen().graphics);
  EXPECT_EQ(machine.stdout_text(), "");
}

TEST(Shutdown, TakesDownGraphicsInputAndTheClockOnceEach) {
  test::Machine machine;
  const pc::IntVector bios_timer = pc::dos_get_vector(0x1C);
  const pc::IntVector bios_keyboard = pc::dos_get_vector(0x15);
  ASSERT_EQ(input_init(), 1);
  ASSERT_EQ(init_graphics(0), 1);
  ASSERT_TRUE(pc::screen().graphics);
  // The old vector has to be saved before timer replaces it, or shutdown would put timer back.
  old_timer_vector = pc::dos_get_vector(0x1C);
  pc::dos_set_vector(0x1C, timer);

  shutdown();
  EXPECT_FALSE(pc::screen().graphics);
  EXPECT_EQ(pc::dos_get_vector(0x15), bios_keyboard);
  EXPECT_EQ(pc::dos_get_vector(0x1C), bios_timer);
  EXPECT_EQ(old_timer_vector, nullptr);

  // A second call finds nothing in place and leaves the vector alone.
  pc::dos_set_vector(0x1C, timer);
  shutdown();
  EXPECT_EQ(pc::dos_get_vector(0x1C), timer);
  EXPECT_FALSE(pc::screen().graphics);
  EXPECT_EQ(machine.stdout_text(), "");
}

}  // namespace
