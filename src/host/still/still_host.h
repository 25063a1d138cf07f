// The still host: time stands still, no input comes, nothing is shown. The benchmarks run
// on it, so that they time only the work itself; it is always built and tested, and it is
// the template for a new host: each method says what a real host does in its place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/pc.h"

namespace stillhost {

class StillHost : public pc::Host {
 public:
  // Timer ticks since boot: a real host counts them from its clock (run/clock.h), a
  // virtual one from the time it has moved on. Here none ever falls due.
  uint64_t ticks() override;
  // Ticks since midnight for the BIOS: the host's local time of day, or a fixed one.
  uint32_t time_of_day() override;
  // At every safe point: post the input that came since the last one, as set-1 scan codes
  // (pc::post_scan_code) and mouse events in mickeys (pc::post_mouse_motion, _button).
  void pump() override;
  // Nothing to do until the next tick or input: wait for either (a window), or move
  // virtual time to it (headless). Returning at once makes a busy poll of it.
  void halt(bool for_key) override;
  // A real wait of ms milliseconds (a virtual clock moves by it instead).
  void delay(unsigned ms) override;
  // After the deliveries of each safe point: show what changed, through a
  // host::ScreenCopy (run/screen.h), when a frame is due.
  void present() override;
  // The program's text (standard output; direct console output): here it is counted and
  // dropped, where a window copies it to the terminal and the headless host to stdout.
  void write_stdout(const char* s, size_t n) override;
  void write_console(const char* s, size_t n) override;
  // Console input when the machine does not take it from the keyboard: none here.
  int console_getch() override;
  // The program has ended, the machine is still up: a window keeps a last message shown.
  void ended() override;

  size_t text_bytes() const { return text_bytes_; }  // all text the program wrote
  bool has_ended() const { return ended_; }

 private:
  size_t text_bytes_ = 0;
  bool ended_ = false;
};

}  // namespace stillhost
