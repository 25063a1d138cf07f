// The timer's clock for hosts on real time: 1193182 / 65536 ticks a second.
#pragma once

#include <cstdint>

namespace host {

// Where the BIOS count of ticks since midnight wraps.
constexpr uint32_t ticks_per_day = 0x1800B0;

uint64_t ticks_at(uint64_t us);       // ticks that have fallen due after us microseconds
uint64_t tick_due_us(uint64_t tick);  // the first microsecond at which tick has fallen due
// The BIOS count of ticks since midnight for a local time of day in milliseconds.
uint32_t ticks_of_day(uint32_t ms);

// Pausing when away: the game's time is the host's time less every time away, so that no
// tick of an absence is ever delivered. Times in any one unit, from any start.
class AwayClock {
 public:
  bool away() const { return away_; }
  uint64_t game(uint64_t now) const { return (away_ ? since_ : now) - before_; }
  // Goes away, or comes back, at now; false when it already was so.
  bool set_away(bool away, uint64_t now);

 private:
  bool away_ = false;
  uint64_t since_ = 0;   // when it went away
  uint64_t before_ = 0;  // all the time away before
};

}  // namespace host
