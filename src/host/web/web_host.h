// The player's web page: the emulated PC's screen on a canvas, its keyboard, mouse and
// clock from the page's events. A halt gives the browser its thread back until the next
// tick or input (the program is built with Asyncify, so the wait suspends the whole call
// stack), which keeps an idle page nearly free.
#pragma once

#include <emscripten/html5.h>

#include <cstdint>
#include <vector>

#include "host/web/keys.h"
#include "pc/pc.h"
#include "run/clock.h"
#include "run/pad_typing.h"
#include "run/run.h"
#include "run/screen.h"
#include "run/touch.h"
#include "run/views.h"

namespace webhost {

class WebHost : public pc::Host {
 public:
  WebHost();
  ~WebHost() override;
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  uint64_t ticks() override;
  uint32_t time_of_day() override;
  void pump() override;
  void halt(bool for_key) override;
  void delay(unsigned ms) override;
  int console_getch() override;  // from the page's keys
  void ended() override;         // the last picture stays; the page's events stop
  void post(const ScanCodes& codes);
  uint64_t told_ticks() const { return told_ticks_; }  // what ticks() last answered
  void tap(const char* code);  // a key (KeyboardEvent.code) pressed and let go
  // A finger (tavo_touch): whether one aims at the picture now.
  bool touch(int kind, int32_t finger, int x, int y);

  // A gamepad's control pressed or let go; control is a host::PadControl, as the page
  // numbers them.
  void pad(int control, bool down);

  // A run brought back stands still until the player's first key, tap or click, which
  // only lets it go on (release_hold is true for it) and never reaches the game.
  void hold();
  bool release_hold();
  bool held_point(int buttons);  // a pointer's press that lets it go on, or its release

 private:
  // The page's events reach the machine from the first safe point until the end.
  void listen(bool on);  // the page's event callbacks on or off
  void detach();         // the callbacks off, and the pointer let go
  static EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void* self);
  static EM_BOOL on_mouse(int type, const EmscriptenMouseEvent* e, void* self);
  static EM_BOOL on_lock_change(int type, const EmscriptenPointerlockChangeEvent* e, void* self);
  static EM_BOOL on_blur(int type, const EmscriptenFocusEvent* e, void* self);

  double now_ms() const;
  uint64_t now_us() const;
  // The page's time less the time away: the page hidden, or another window in front.
  double game_ms() const;
  void check_away();
  bool away() const { return away_.away(); }
  void flush_motion();
  void frame();
  void release(bool keys);
  // Waits until deadline_ms or, with stop_on_input, the first input, drawing frames as they
  // fall due.
  void wait_until(double deadline_ms, bool stop_on_input);
  void update();
  // Keeps the run so far in the page's storage when it is due: every 2 s of play, after a
  // score file was written, and when the page asks (it is being hidden).
  void keep_run();

  bool attached_ = false;
  bool over_ = false;
  double start_ms_;
  host::AwayClock away_;     // on now_us()
  uint64_t told_ticks_ = 0;  // what ticks() last answered
  double last_yield_ms_ = 0;
  double next_frame_ms_ = 0;
  bool frame_waiting_ = false;

  // The picture as last drawn, and as RGBA pixels for the page.
  host::ScreenCopy screen_;
  std::vector<uint8_t> rgba_;
  host::View view_ = host::View::normal;
  uint8_t shown_[768] = {};  // the screen's colours through the view

  Keyboard keyboard_;
  host::Touch touch_;
  bool captured_ = false;
  bool buttons_down_[2] = {};
  bool pad_left_ = false;  // the gamepad's south button holds the left button down
  host::PadTyping typing_;
  bool held_ = false;
  int32_t held_finger_ = -1;   // the finger whose touch let the run go on
  bool held_release_ = false;  // the pointer's release after the press that let it go
  double kept_ms_ = 0;         // game_ms() at the last kept point
  bool keep_wanted_ = false;   // a score file was written since
  int motion_x_ = 0, motion_y_ = 0;
};

// Boots the machine on the page, runs entry recorded, shows the screen as the program left
// it and gives the page the status and the recording. Returns the exit status.
int run_page(const pc::Config& config, host::Entry entry, int argc, char** argv);

}  // namespace webhost
