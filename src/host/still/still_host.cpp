/*
 * Answers every call at once with a constant or nothing; the only state is one byte count, shared
 * by both text writers, and the flag of the program's end.
 */
#include "host/still/still_host.h"

namespace stillhost {

uint64_t StillHost::ticks() {
  return 0;
}

uint32_t StillHost::time_of_day() {
  return 0;
}

void StillHost::pump() {}

void StillHost::halt(bool) {}

void StillHost::delay(unsigned) {}

void StillHost::present() {}

void StillHost::write_stdout(const char*, size_t n) {
  text_bytes_ += n;
}

void StillHost::write_console(const char*, size_t n) {
  text_bytes_ += n;
}

int StillHost::console_getch() {
  return -1;
}

void StillHost::ended() {
  ended_ = true;
}

}  // namespace stillhost
