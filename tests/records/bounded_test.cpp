/*
 * Runs small shell commands through run_bounded and checks the Outcome: done with the program's
 * own output, or not done with the reason in its place. Each test of a bound shrinks just that one
 * and leaves the rest at their defaults.
 */
#include "records/bounded.h"

#include <gtest/gtest.h>

namespace records {
namespace {

Outcome shell(const std::string& command, const std::string& input = "", Bounds bounds = {}) {
  return run_bounded({"/bin/sh", "-c", command}, input, bounds);
}

TEST(RunBounded, FeedsTheProgramAndHandsBackWhatItWrote) {
  // More than a pipe holds either way: input and output go at the same time.
  std::string big(300000, 'x');
  big += "end";
  Outcome out = shell("cat", big);
  EXPECT_TRUE(out.done);
  EXPECT_EQ(out.output, big);
}

TEST(RunBounded, StopsAProgramThatWouldNotEnd) {
  Bounds bounds;
  bounds.seconds = 0.5;
  Outcome out = shell("while :; do :; done", "", bounds);
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.output, "it takes longer than a recording may");
}

TEST(RunBounded, FailsAProgramThatFailsOrSaysTooMuch) {
  Bounds small;
  small.output_bytes = 10;
  // The first line a failing program writes becomes the reason, so "more" is dropped; with no
  // output, the exit status or signal is given instead.
  const struct {
    std::vector<std::string> argv;
    Bounds bounds;
    const char* why;
  } cases[] = {
      {{"/bin/sh", "-c", "echo bad record; echo more; exit 3"}, {}, "bad record"},
      {{"/bin/sh", "-c", "exit 3"}, {}, "the check failed (status 3)"},
      {{"/bin/sh", "-c", "head -c 100 /dev/zero"}, small, "it says more than a recording may"},
      {{"/bin/sh", "-c", "kill -ABRT $$"}, {}, "the check crashed (signal 6)"},
      {{"/no/such/program"}, {}, "the check failed (status 127)"},
  };
  for (const auto& c : cases) {
    Outcome out = run_bounded(c.argv, "", c.bounds);
    EXPECT_FALSE(out.done) << c.why;
    EXPECT_EQ(out.output, c.why);
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// The shell must hold 400,000,000 bytes in a variable under a cap of 134,217,728. The tr turns
// zero bytes into letters, as shell variables cannot hold zeros.
TEST(RunBounded, BoundsTheProgramsMemory) {
  Bounds bounds;
  bounds.memory_bytes = size_t(128) << 20;
  Outcome out =
      shell("x=$(head -c 400000000 /dev/zero | tr '\\0' a) 2>/dev/null; echo done", "", bounds);
  EXPECT_FALSE(out.done && out.output == "done\n") << out.output;
}
#endif

}  // namespace
}  // namespace records
