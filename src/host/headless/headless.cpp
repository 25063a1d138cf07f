#include "host/headless/headless.h"

#include <cstdio>

#include "pc/platform.h"
#include "run/clock.h"
#include "run/exit.h"
#include "run/png.h"
#include "run/untrusted.h"

namespace host {
namespace {
// Virtual time counts thousandths of the timer's 1193182 Hz input clock, so that both a
// millisecond and a tick (65536 input clocks) are whole numbers of units.
constexpr uint64_t units_per_ms = 1193182;
constexpr uint64_t units_per_tick = 65536 * 1000;
}  // namespace

HeadlessHost::HeadlessHost(Script script, HeadlessOptions options)
    : script_(std::move(script)), options_(options) {}

uint64_t HeadlessHost::ticks() {
  return time_ / units_per_tick;
}

uint32_t HeadlessHost::time_of_day() {
  return uint32_t((options_.clock + ticks()) % ticks_per_day);
}

bool HeadlessHost::script_done() {
  return next_ == script_.commands.size() && (!waiting_ || ticks() >= wait_end_);
}

void HeadlessHost::pump() {
  while (next_ < script_.commands.size()) {
    if (waiting_) {
      if (ticks() < wait_end_) return;
      waiting_ = false;
    }
    const Command& c = script_.commands[next_++];
    switch (c.kind) {
      case Command::wait:
        waiting_ = true;
        wait_end_ = ticks() + c.ticks;
        break;
      case Command::scan_code:
        pc::post_scan_code(c.code);
        break;
      case Command::mouse_motion:
        if (!options_.direct_pointer) {
          pc::post_mouse_motion(c.dx, c.dy);
          break;
        }
        pointer_x_ = int16_t(pointer_x_ + c.dx);  // 16-bit, as the script's numbers are
        pointer_y_ = int16_t(pointer_y_ + c.dy);
        pc::post_mouse_point(pointer_x_, pointer_y_);
        break;
      case Command::mouse_button:
        if (!options_.direct_pointer) {
          pc::post_mouse_button(c.button, c.down);
          break;
        }
        pc::post_mouse_point(pointer_x_, pointer_y_, pc::mouse_button_bit(c.button, c.down));
        break;
      case Command::mouse_point:
        pointer_x_ = c.dx;
        pointer_y_ = c.dy;
        pc::post_mouse_point(c.dx, c.dy, c.buttons);
        break;
      case Command::touch_down:
        if (fingers_ == 0) finger_x_ = c.dx, finger_y_ = c.dy;
        touch_.down(fingers_++, c.dx, c.dy, on_picture(c.dx, c.dy));
        break;
      case Command::touch_move:
        finger_x_ = c.dx;
        finger_y_ = c.dy;
        touch_.move(0, c.dx, c.dy, on_picture(c.dx, c.dy));
        break;
      case Command::touch_up:
        // The first finger first, where it is; the others' places act on nothing.
        for (int32_t f = 0; f < fingers_; f++)
          touch_.up(f, finger_x_, finger_y_, on_picture(finger_x_, finger_y_));
        fingers_ = 0;
        break;
      case Command::snap:
        snap(c);
        break;
    }
  }
}

void HeadlessHost::snap(const Command& c) {
  std::string error;
  if (!take_snapshot(c.file, &error, snapshot_view)) {
    std::fprintf(stderr, "tavo: line %d: snap: %s\n", c.line, error.c_str());
  }
  if (snapped) snapped(c.file);
}

void HeadlessHost::advance(uint64_t units) {
  time_ += units;
  if (ticks() > options_.max_ticks) {
    std::fprintf(stderr, "tavo: virtual time passed %llu ticks\n",
                 static_cast<unsigned long long>(options_.max_ticks));
    throw pc::Exit{exit_past_max_ticks};
  }
}

void HeadlessHost::halt(bool for_key) {
  if (for_key && script_done() && !pc::input_pending()) {
    std::fputs("tavo: script ended while waiting for a key\n", stderr);
    throw pc::Exit{exit_script_ended};
  }
  advance((ticks() + 1) * units_per_tick - time_);
}

void HeadlessHost::delay(unsigned ms) {
  wait_real(ms);
  advance(uint64_t(ms) * units_per_ms);
}

// Another process may hold a file the program waits for (the score file's retries): its
// lock goes only with real time, so a delay waits that long too.
void HeadlessHost::wait_real(unsigned ms) {
  pc::platform::sleep_ms(ms);
}

void HeadlessHost::write_console(const char* s, size_t n) {
  std::fwrite(s, 1, n, stderr);
  std::fflush(stderr);
}

}  // namespace host
