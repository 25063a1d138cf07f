#include "run/clock.h"

#include <gtest/gtest.h>

namespace {

// Each absence is taken off once, a second "away" or "back" changes nothing, and the game's
// time stands at the moment it went away until it comes back.
TEST(AwayClock, TakesEachAbsenceOffOnce) {
  struct Step {
    uint64_t now;
    int set;  // 1 away, 0 back, -1 only read
    bool changed;
    uint64_t game;
  };
  const Step steps[] = {
      {100, -1, false, 100}, {100, 0, false, 100},                          // here already
      {150, 1, true, 150},   {400, -1, false, 150},  {500, 1, false, 150},  // away already
      {650, 0, true, 150},   {700, -1, false, 200},  {800, 1, true, 300},
      {900, 0, true, 300},   {1000, -1, false, 400},
  };
  host::AwayClock clock;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.now);
    if (s.set >= 0) {
      EXPECT_EQ(clock.set_away(s.set == 1, s.now), s.changed);
    }
    EXPECT_EQ(clock.game(s.now), s.game);
    EXPECT_EQ(clock.away(), clock.game(s.now + 50) == s.game);  // it stands still away
  }
}

}  // namespace
