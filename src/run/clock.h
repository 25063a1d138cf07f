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

}  // namespace host
