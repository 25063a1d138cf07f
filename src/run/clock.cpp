/*
 * Converts microseconds to timer ticks and back in integer arithmetic, and keeps a running total
 * of the time spent away.
 */
#include "run/clock.h"

namespace host {

namespace {
constexpr uint64_t tick_numerator = 1193182;        // timer input clock, Hz
constexpr uint64_t tick_denominator = 65536000000;  // 65536 counts, in microseconds
}  // namespace

uint64_t ticks_at(uint64_t us) {
  return us * tick_numerator / tick_denominator;
}

uint64_t tick_due_us(uint64_t tick) {
  // Rounded up, so that ticks_at of the result has reached tick: tick 1 falls due at 54926, since
  // 54925 still gives 0.
  return (tick * tick_denominator + tick_numerator - 1) / tick_numerator;
}

uint32_t ticks_of_day(uint32_t ms) {
  return static_cast<uint32_t>(uint64_t{ms % 86400000} * uint64_t{ticks_per_day} / 86400000);
}

bool AwayClock::set_away(bool away, uint64_t now) {
  if (away == away_) return false;
  if (away)
    since_ = now;
  else
    before_ += now - since_;
  away_ = away;
  return true;
}

}  // namespace host
