// The still host, the template of a new host, runs a program from boot to its end: time
// never moves on it, no input comes, and the program's text is taken.
#include <gtest/gtest.h>

#include "host/still/still_host.h"
#include "run/run.h"

namespace {

uint32_t seen_ticks[2];

int entry(int, char**) {
  seen_ticks[0] = pc::bios_ticks();
  for (int i = 0; i < 100; i++) pc::halt();
  pc::dos_delay(1000);
  seen_ticks[1] = pc::bios_ticks();
  pc::dos_write("done\n");
  if (pc::input_pending()) return 1;
  pc::dos_exit(7);
}

TEST(StillHost, RunsAProgramToItsEndWhileTimeStandsStill) {
  stillhost::StillHost host;
  char arg0[] = "tavo";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(host::run_machine(pc::Config{}, &host, entry, 1, argv), 7);
  EXPECT_TRUE(host.has_ended());
  EXPECT_EQ(host.text_bytes(), 5u);
  EXPECT_EQ(seen_ticks[0], seen_ticks[1]) << "halts and delays move no time";
}

}  // namespace
