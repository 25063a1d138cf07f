#include "records/bounded.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace records {
namespace {

TEST(RunBounded, HandsBackWhatTheChildReturned) {
  std::string big(300000, 'x');
  Outcome out = run_bounded([&] { return "found " + big; }, {});
  EXPECT_TRUE(out.done);
  EXPECT_EQ(out.output, "found " + big);
}

TEST(RunBounded, StopsWorkThatWouldNotEnd) {
  Bounds bounds;
  bounds.seconds = 0.5;
  Outcome out = run_bounded(
      [] {
        volatile unsigned spins = 0;
        for (;;) spins = spins + 1u;
        return std::string();
      },
      bounds);
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.output, "it takes longer than a recording may");
}

TEST(RunBounded, FailsWorkThatThrowsOrAsksTooMuch) {
  Bounds small;
  small.output_bytes = 10;
  struct Case {
    std::function<std::string()> work;
    Bounds bounds;
    std::string why;
  };
  const Case cases[] = {
      {[]() -> std::string { throw std::runtime_error("bad record"); }, {}, "bad record"},
      {[] { return std::string(100, 'y'); }, small, "it says more than a recording may"},
      {[]() -> std::string { std::abort(); }, {}, "the check crashed (signal 6)"},
  };
  for (const Case& c : cases) {
    Outcome out = run_bounded(c.work, c.bounds);
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.output, c.why);
  }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST(RunBounded, BoundsTheChildsMemory) {
  Bounds bounds;
  bounds.memory_bytes = size_t(256) << 20;
  Outcome out = run_bounded(
      [] {
        std::vector<std::vector<char>> hog;
        for (int i = 0; i < 64; ++i) hog.emplace_back(size_t(64) << 20, 'z');
        return std::to_string(hog.size());
      },
      bounds);
  EXPECT_FALSE(out.done);
  EXPECT_EQ(out.output, "it needs more memory than a recording may");
}
#endif

}  // namespace
}  // namespace records
