// The headless host: virtual time, input from a script, snapshots as PNG files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/headless/script.h"
#include "pc/pc.h"
#include "run/options.h"
#include "run/touch.h"

namespace host {

// Virtual time moves only when the program halts or delays: a halt jumps to the next tick.
// Script commands run at safe points until a `wait` holds the rest back. Standard output
// goes to stdout, console output to stderr, console input comes from stdin (unless the
// machine takes it from the keyboard). Snapshots show the text screen in a text mode.
class HeadlessHost : public pc::Host {
 public:
  HeadlessHost(Script script, HeadlessOptions options);

  uint64_t ticks() override;
  uint32_t time_of_day() override;
  void pump() override;
  void halt(bool for_key) override;
  void delay(unsigned ms) override;
  void write_console(const char* s, size_t n) override;

  bool script_done();                                    // every command run and no wait pending
  std::function<void(const std::string& file)> snapped;  // after each snapshot, if set
  View snapshot_view = View::normal;                     // the colours of the snapshots

 protected:
  // The real wait of a delay of ms, besides the virtual time it moves.
  virtual void wait_real(unsigned ms);

 private:
  void advance(uint64_t units);
  void snap(const Command& c);

  Script script_;
  HeadlessOptions options_;
  size_t next_ = 0;
  bool waiting_ = false;
  uint64_t wait_end_ = 0;                  // tick
  uint64_t time_ = 0;                      // virtual time in units of 1/1000 timer input clock
  int16_t pointer_x_ = 0, pointer_y_ = 0;  // direct pointing: where the pointer is
  Touch touch_;
  int32_t fingers_ = 0;                  // down, numbered from 0 in the order they touched
  int16_t finger_x_ = 0, finger_y_ = 0;  // where the first one is
};

}  // namespace host
