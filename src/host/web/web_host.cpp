#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pc/platform.h"
#include "record/kept.h"
#include "record/replay.h"
#include "run/clock.h"
#include "run/daily.h"
#include "run/mode_answer.h"
#include "run/settings.h"

namespace webhost {

namespace {

constexpr const char* canvas = "#screen";
constexpr double frame_ms = 1000.0 / 60;  // at most one frame per display refresh
constexpr double yield_ms = 100;          // a pass that never halts still lets the page live

// The page's side: the shell defines Module.page. (The bodies of these functions avoid
// arrow functions: the macro would split their "=>".)
// clang-format off

// Waits ms milliseconds; with on_input, page_wake() ends the wait sooner.
EM_ASYNC_JS(void, page_wait, (double ms, int on_input), {
  Module.page.waits++;
  await new Promise(function(resolve) {
    var timer;
    function done() {
      clearTimeout(timer);
      Module.tavoWake = null;
      resolve();
    }
    timer = setTimeout(done, Math.ceil(ms));
    Module.tavoWake = on_input ? done : null;
  });
});

EM_JS(void, page_wake, (), {
  if (Module.tavoWake) Module.tavoWake();
});

// Rows y0 to y1 (inclusive) of a picture of w x h RGBA pixels.
EM_JS(void, page_frame, (const uint8_t* rgba, int w, int h, int y0, int y1), {
  Module.page.frame(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h, y0, y1);
});

// The program ended with status; the recording of the run is n bytes at text.
EM_JS(void, page_ended, (int status, const char* text, size_t n), {
  Module.page.ended(status, HEAPU8.slice(text, text + n));
});
// The run so far, n bytes at text, to keep for bringing it back; spent: the milliseconds it
// took the program to make it (measured: scripts/measure-page.sh).
EM_JS(void, page_keep_run, (const char* text, size_t n, double spent), {
  var start = performance.now();
  Module.page.keepRun(HEAPU8.slice(text, text + n));
  var k = Module.page.keeping;
  var ms = spent + performance.now() - start;
  k.count++;
  k.ms += ms;
  k.max = Math.max(k.max, ms);
  k.bytes = n;
});
// 1 once when the page asked for the run to be kept now (it is being hidden).
EM_JS(int, page_keep_asked, (), {
  var asked = Module.page.keepAsked;
  Module.page.keepAsked = false;
  return asked ? 1 : 0;
});
// The kept run the page found to bring back: its length (-1: none), its bytes into buf.
EM_JS(int, page_resume_size, (), { return Module.page.resume ? Module.page.resume.length : -1; });
EM_JS(void, page_resume_copy, (char* buf), { HEAPU8.set(Module.page.resume, buf); });
// The kept run could not be brought back, for the reason why.
EM_JS(void, page_set_aside, (const char* why), { Module.page.setAside(UTF8ToString(why)); });
// The run brought back stands still (1) until the player lets it go on (0).
EM_JS(void, page_held, (int on), { Module.page.held(on); });
// A game ended with result on board; its recording up to its end is n bytes at text.
EM_JS(void, page_game_recording, (int result, int board, const char* text, size_t n), {
  Module.page.gameRecording(result, board, HEAPU8.slice(text, text + n));
});
// A high-score entry's recording was kept, under name.
EM_JS(void, page_kept, (const char* name), { Module.page.kept(UTF8ToString(name)); });

// The recording the page was opened to watch: its length (-1: none), its bytes into buf,
// and the pace asked for.
EM_JS(int, page_watch_size, (), {
  return Module.page.watch ? Module.page.watch.text.length : -1;
});
EM_JS(void, page_watch_copy, (char* buf), {
  var text = Module.page.watch.text;
  for (var i = 0; i < text.length; i++) HEAPU8[buf + i] = text.charCodeAt(i) & 255;
});
EM_JS(int, page_watch_speed, (), { return Module.page.watch.speed; });
EM_JS(void, page_recording_bound, (double bytes), { Module.page.recordingMaxBytes = bytes; });
// The replay ended with status; text says how (its games, or why it stopped).
EM_JS(void, page_watched, (int status, const char* text), {
  Module.page.watched(status, UTF8ToString(text));
});
// A game started (1), or the program is back at its menu after one (0).
EM_JS(void, page_playing, (int on), { Module.page.play(on); });
EM_JS(void, page_game_over, (int result, int board, int cols, int rows, int speed, int level), {
  Module.page.gameOver({result, board, cols, rows, speed, level});
});
EM_JS(void, page_toggle_fullscreen, (), { Module.page.toggleFullscreen(); });
// 1 while the page is away (hidden, or the window lost the focus) and the player wants the
// game to stand still then.
EM_JS(int, page_away, (), { return Module.page.away() ? 1 : 0; });
// What the title says of the game: held while the page is away, and the pad typing.
EM_JS(void, page_paused, (int on), { Module.page.state('paused', on); });
EM_JS(void, page_pad_typing, (int on), { Module.page.state('typing', on); });
// The colour view chosen on the page, as host::View numbers them.
EM_JS(int, page_view, (), { return Module.page.settings.view; });
// The mode the player last chose in the dialogue: its width (which 0) or height (1); 0
// for none.
EM_JS(int, page_mode, (int which), {
  var m = /^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$/.exec(Module.page.settings.mode);
  return m ? Number(m[which + 1]) : 0;
});
EM_JS(void, page_chose_mode, (int w, int h), { Module.page.keepMode(w, h); });
EM_JS(void, page_capture_pointer, (int on), { Module.page.capturePointer(on); });
// The mouse moves the selection by its motion once a click has taken it (else the page's
// pointer events point directly, as touches always do).
EM_JS(int, page_mouse_captured, (), { return Module.page.mouseCaptured ? 1 : 0; });
// The page's text field has the focus: its characters come through tavo_type.
EM_JS(int, page_typing, (), { return Module.page.typing() ? 1 : 0; });

// clang-format on

WebHost* listening = nullptr;  // the host whose callbacks are on
bool menu_waits = false;       // the menu waits for a key
bool menu_random = true;       // its board is random

}  // namespace

// The page's direct pointing: picture pixel (x, y) with the button events of buttons
// (pc::post_mouse_point), for a touch, and for a mouse unless the mouse is captured.
extern "C" EMSCRIPTEN_KEEPALIVE void tavo_point(int x, int y, int buttons) {
  if (!listening || !pc::screen().graphics || listening->held_point(buttons)) return;
  pc::post_mouse_point(host::mouse_int16(x), host::mouse_int16(y), uint16_t(buttons & 0x1E));
  page_wake();
}

// A finger on the page (aim and lift, run/touch.h), named by its pointer id: kind 0 down,
// 1 move, 2 up, 3 cancelled, at picture pixel (x, y). Returns 1 while a finger aims at
// the picture.
extern "C" EMSCRIPTEN_KEEPALIVE int tavo_touch(int kind, int finger, int x, int y) {
  return listening && listening->touch(kind, finger, x, y) ? 1 : 0;
}

// A character typed in the page's text field (or one of its Enter and Escape buttons), as
// the keys a PC keyboard types it with.
extern "C" EMSCRIPTEN_KEEPALIVE void tavo_type(int c) {
  if (listening && !listening->release_hold()) listening->post(host::typed_codes(char32_t(c)));
}

// The page's board of the day: board typed at the menu as a player types it. 0 when the
// menu does not wait for a key, and nothing is typed.
extern "C" EMSCRIPTEN_KEEPALIVE int tavo_daily(int board) {
  if (!listening || !menu_waits || board < 0 || board > 9999) return 0;
  for (char c : host::board_keys(int16_t(board), menu_random))
    listening->post(host::typed_codes(char32_t(c)));
  menu_waits = false;  // until it waits again
  return 1;
}

// One of the keys a phone lacks, from the page's controls, pressed and let go: 0 Left,
// 1 Right.
extern "C" EMSCRIPTEN_KEEPALIVE void tavo_key(int which) {
  static const char* const codes[] = {"ArrowLeft", "ArrowRight"};
  if (listening && which >= 0 && which < int(std::size(codes)) && !listening->release_hold())
    listening->tap(codes[which]);
}

// A gamepad's control pressed or let go (WebHost::pad).
extern "C" EMSCRIPTEN_KEEPALIVE void tavo_pad(int control, int down) {
  if (listening) listening->pad(control, down != 0);
}

// The timer ticks the machine has been given since boot, or -1 outside a run's events
// (before its first safe point, after its end): the page's tests read its clock so.
extern "C" EMSCRIPTEN_KEEPALIVE double tavo_ticks() {
  return listening ? double(listening->told_ticks()) : -1;
}

WebHost::WebHost() : start_ms_(emscripten_get_now()) {}

WebHost::~WebHost() {
  detach();
}

void WebHost::listen(bool on) {
  const char* window = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  void* self = on ? this : nullptr;
  emscripten_set_keydown_callback(window, self, true, on ? on_key : nullptr);
  emscripten_set_keyup_callback(window, self, true, on ? on_key : nullptr);
  emscripten_set_mousedown_callback(canvas, self, true, on ? on_mouse : nullptr);
  emscripten_set_mouseup_callback(canvas, self, true, on ? on_mouse : nullptr);
  emscripten_set_mousemove_callback(canvas, self, true, on ? on_mouse : nullptr);
  emscripten_set_pointerlockchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, self, true,
                                            on ? on_lock_change : nullptr);
  emscripten_set_blur_callback(window, self, true, on ? on_blur : nullptr);
  attached_ = on;
  listening = on ? this : nullptr;
}

void WebHost::detach() {
  if (!attached_) return;
  listen(false);
  if (captured_) page_capture_pointer(0);
  captured_ = false;
}

double WebHost::now_ms() const {
  return emscripten_get_now() - start_ms_;
}

uint64_t WebHost::now_us() const {
  return uint64_t(now_ms() * 1000);
}

double WebHost::game_ms() const {
  return double(away_.game(now_us())) / 1000;
}

void WebHost::check_away() {
  // A run brought back stands still while it is held, without a pause to say.
  bool now_away = !over_ && (held_ || page_away());
  if (away_.set_away(now_away, now_us()) && !held_) page_paused(now_away);
}

void WebHost::hold() {
  if (!attached_) listen(true);  // the run goes on from inside a wait, before a safe point
  held_ = true;
  check_away();
  page_held(1);
}

bool WebHost::held_point(int buttons) {
  if ((buttons & 0x0A) && release_hold()) {
    held_release_ = true;
    return true;
  }
  if (!held_release_ || !(buttons & 0x14)) return false;
  held_release_ = false;  // the release of the press that let the run go on
  return true;
}

bool WebHost::release_hold() {
  if (!held_) return false;
  held_ = false;
  page_held(0);
  page_wake();
  return true;
}

uint64_t WebHost::ticks() {
  check_away();
  told_ticks_ = host::ticks_at(away_.game(now_us()));
  return told_ticks_;
}

uint32_t WebHost::time_of_day() {
  return host::ticks_of_day(pc::platform::local_ms_of_day());
}

// ---------------------------------------------------------------------------------------
// Input

EM_BOOL WebHost::on_key(int type, const EmscriptenKeyboardEvent* e, void* self) {
  auto& host = *static_cast<WebHost*>(self);
  if (type == EMSCRIPTEN_EVENT_KEYUP) {
    host.post(host.keyboard_.release(e->code));  // nothing for a key it did not press
    return false;
  }
  if (page_typing()) return false;  // the text field's characters come as they are typed
  if (!e->repeat && host.release_hold()) return true;
  bool enter = std::strcmp(e->code, "Enter") == 0 || std::strcmp(e->code, "NumpadEnter") == 0;
  if (enter && e->altKey) {
    if (!e->repeat) page_toggle_fullscreen();
    return true;
  }
  // Ctrl+Shift+V, the page's key for the next colour view.
  if (e->ctrlKey && e->shiftKey && std::strcmp(e->code, "KeyV") == 0) return true;
  ScanCodes codes = host.keyboard_.press(e->code, e->key);
  host.post(codes);
  return keep_from_browser(key_at(e->code), e->ctrlKey, e->altKey, e->metaKey);
}

EM_BOOL WebHost::on_mouse(int type, const EmscriptenMouseEvent* e, void* self) {
  auto& host = *static_cast<WebHost*>(self);
  if (!page_mouse_captured()) return false;
  if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
    if (!host.captured_) return false;
    host.motion_x_ += int(e->movementX);
    host.motion_y_ += int(e->movementY);
    page_wake();
    return true;
  }
  int button = e->button == 0 ? 0 : e->button == 2 ? 1 : -1;
  if (button < 0) return false;
  bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
  if (down && host.release_hold()) return true;
  if (!host.captured_) {
    // This click only takes the pointer, and only for a graphics mode.
    if (down && pc::screen().graphics) page_capture_pointer(1);
    return true;
  }
  if (host.buttons_down_[button] == down) return true;  // the release of a click not passed on
  host.flush_motion();
  host.buttons_down_[button] = down;
  if (button == 0 && host.pad_left_) return true;  // the gamepad holds it down already
  pc::post_mouse_button(button, down);
  page_wake();
  return true;
}

EM_BOOL WebHost::on_lock_change(int, const EmscriptenPointerlockChangeEvent* e, void* self) {
  auto& host = *static_cast<WebHost*>(self);
  bool on = e->isActive && std::strcmp(e->id, canvas + 1) == 0;
  if (on == host.captured_) return false;
  if (!on) host.release(false);  // the browser let it go (Escape)
  host.captured_ = on;
  return false;
}

EM_BOOL WebHost::on_blur(int, const EmscriptenFocusEvent*, void* self) {
  static_cast<WebHost*>(self)->release(true);
  return false;
}

void WebHost::pad(int control, bool down) {
  // From the first safe point to the end.
  using host::PadControl;
  if (!attached_ || control < 0 || control > int(PadControl::north)) return;
  if (down && release_hold()) return;
  std::vector<uint8_t> typed;
  bool was = typing_.on();
  if (down && typing_.press(PadControl(control), &typed)) {
    for (uint8_t c : typed) pc::post_scan_code(c);
    if (typing_.on() != was) page_pad_typing(typing_.on());
    page_wake();
    return;
  }
  if (control == int(PadControl::north)) return;
  if (control == int(PadControl::south)) {  // the left button, as a click on each screen
    if (pad_left_ == down) return;
    pad_left_ = down;
    if (!buttons_down_[0]) pc::post_mouse_button(0, down);
    page_wake();
    return;
  }
  // The key of each control, by KeyboardEvent.code and .key.
  static const char* const codes[][2] = {{"ArrowUp", "ArrowUp"},
                                         {"ArrowDown", "ArrowDown"},
                                         {"ArrowLeft", "ArrowLeft"},
                                         {"ArrowRight", "ArrowRight"},
                                         {"", ""},
                                         {"Escape", "Escape"},
                                         {"KeyP", "p"},
                                         {"KeyM", "m"}};
  const char* const* key = codes[control];
  post(down ? keyboard_.press(key[0], key[1]) : keyboard_.release(key[0]));
}

bool WebHost::touch(int kind, int32_t finger, int x, int y) {
  if (held_finger_ == finger) {  // the touch that let the run go on, to its end
    if (kind >= 2) held_finger_ = -1;
    return false;
  }
  if (kind == 0 && release_hold()) {
    held_finger_ = finger;
    return false;
  }
  const bool on = host::on_picture(x, y);
  const int16_t px = int16_t(std::clamp(x, -1, 32767)), py = int16_t(std::clamp(y, -1, 32767));
  bool aiming = false;
  switch (kind) {
    case 0:
      aiming = touch_.down(finger, px, py, on);
      break;
    case 1:
      aiming = touch_.move(finger, px, py, on);
      break;
    case 2:
      aiming = touch_.up(finger, px, py, on);
      break;
    default:
      touch_.cancel(finger);
  }
  page_wake();
  return aiming;
}

void WebHost::tap(const char* code) {
  post(keyboard_.press(code, code));
  post(keyboard_.release(code));
}

void WebHost::post(const ScanCodes& codes) {
  for (int i = 0; i < codes.count; ++i) pc::post_scan_code(codes.code[i]);
  if (codes.count > 0) page_wake();
}

void WebHost::flush_motion() {
  if (motion_x_ == 0 && motion_y_ == 0) return;
  pc::post_mouse_motion(host::mouse_int16(motion_x_), host::mouse_int16(motion_y_));
  motion_x_ = motion_y_ = 0;
}

// No button, and with keys no key, stays down in the game once the page lost them.
void WebHost::release(bool keys) {
  flush_motion();
  for (int b = 0; b < 2; ++b) {
    if (buttons_down_[b]) pc::post_mouse_button(b, false);
    buttons_down_[b] = false;
  }
  if (keys)
    for (uint8_t c : keyboard_.release_all()) pc::post_scan_code(c);
  page_wake();
}

void WebHost::pump() {
  if (!attached_ && !over_) listen(true);
  flush_motion();
  double now = now_ms();
  if (now - last_yield_ms_ >= yield_ms) {
    frame();
    wait_until(game_ms(), false);
  }
}

// ---------------------------------------------------------------------------------------
// Waiting

// The deadline is in the game's time, which stands still while the page is away: then
// only its return (which wakes the wait) lets the wait end.
void WebHost::wait_until(double deadline_ms, bool stop_on_input) {
  for (;;) {
    keep_run();
    flush_motion();
    if (stop_on_input && pc::input_pending()) return;
    check_away();
    if (page_view() != int(view_)) frame_waiting_ = true;
    double now = now_ms();
    if (frame_waiting_ && now >= next_frame_ms_) update();
    double wait = away() ? yield_ms : deadline_ms - game_ms();
    if (frame_waiting_) wait = std::min(wait, next_frame_ms_ - now);
    // Even a wait that is already over gives the page one turn.
    page_wait(std::max(0.0, wait), stop_on_input || away());
    last_yield_ms_ = now_ms();
    check_away();
    if (!away() && game_ms() >= deadline_ms) {
      if (frame_waiting_ && last_yield_ms_ >= next_frame_ms_) update();
      flush_motion();
      return;
    }
  }
}

void WebHost::keep_run() {
  constexpr double keep_every_ms = 2000;
  keep_wanted_ = host::run_wrote() || keep_wanted_;
  if (page_keep_asked()) keep_wanted_ = true;
  if (over_ || held_ || (!keep_wanted_ && game_ms() - kept_ms_ < keep_every_ms)) return;
  double start = emscripten_get_now();
  std::string text;
  if (!host::run_so_far(&text)) return;  // a file is held: at the next wait
  page_keep_run(text.data(), text.size(), emscripten_get_now() - start);
  kept_ms_ = game_ms();
  keep_wanted_ = false;
}

void WebHost::halt(bool) {
  check_away();
  frame();
  // A tick that fell due after the machine last asked is already an interrupt to take.
  wait_until(double(host::tick_due_us(told_ticks_ + 1)) / 1000, true);
}

void WebHost::delay(unsigned ms) {
  frame();
  wait_until(game_ms() + ms, false);
}

// ---------------------------------------------------------------------------------------
// The picture

// The picture is looked at when the program waits, at the end of a pass of its loop, and
// drawn at most once a display refresh: the browser shows what the page drew only once the
// program gives it its thread back, so a frame at the other safe points would be wasted.
void WebHost::frame() {
  if (now_ms() < next_frame_ms_) {
    frame_waiting_ = true;
    return;
  }
  update();
}

int WebHost::console_getch() {
  return pc::keyboard_getch();
}

void WebHost::ended() {
  over_ = true;
  detach();
  update();
}

void WebHost::update() {
  frame_waiting_ = false;
  next_frame_ms_ = now_ms() + frame_ms;
  if (!pc::screen().graphics && captured_) page_capture_pointer(0);
  int view = page_view();
  bool new_view = view != int(view_) && view >= 0 && view < host::view_count;
  if (new_view) view_ = host::View(view);
  const host::ScreenCopy::Change& change = screen_.take(uint64_t(now_ms() * 1000), new_view);
  if (change.rows.empty()) return;
  if (change.anew || new_view) host::apply_view(view_, screen_.rgb(), shown_, 256);
  int width = screen_.width();
  if (rgba_.size() != size_t(width) * screen_.height() * 4)
    rgba_.assign(size_t(width) * screen_.height() * 4, 255);
  for (auto [first, last] : change.rows) {
    const uint8_t* in = screen_.pixels() + size_t(first) * width;
    uint8_t* out = rgba_.data() + size_t(first) * width * 4;
    for (size_t i = 0; i < size_t(last - first + 1) * width; ++i, out += 4) {
      const uint8_t* c = shown_ + 3 * in[i];
      out[0] = c[0];
      out[1] = c[1];
      out[2] = c[2];
    }
  }
  page_frame(rgba_.data(), width, screen_.height(), change.rows.front().first,
             change.rows.back().second);
}

// ---------------------------------------------------------------------------------------

namespace {

// Kept in the page's storage as the score files are; the page is told.
void keep_in_page(const host::EntryNote& note, const std::string& recording) {
  if (host::keep_recording(note, recording)) page_kept(host::kept_name(note.entry).c_str());
}

// Replays the recording the page was opened with, on the page at the pace asked for.
int watch(const std::string& text, int speed, host::Entry entry) {
  std::string error;
  host::RecordingPtr rec = host::read_recording(text, &error);  // within a replay's bounds
  if (!rec) {
    page_watched(host::replay_refused, ("not replayed: " + error).c_str());
    return host::replay_refused;
  }
  WebHost page;
  std::vector<host::GameEnd> games;
  std::string departure;
  int status = host::replay(*rec, {&page, speed, &departure}, entry, "tavo", &games);
  std::string said;
  for (size_t i = 0; i < games.size(); ++i) said += host::game_line(int(i) + 1, games[i]) + "\n";
  if (!departure.empty()) said += departure + "\n";
  page_watched(status, said.c_str());
  return status;
}

WebHost* resumed = nullptr;  // the page of a run being brought back

// Brings back the run the page kept (resume_run): true when it went on live, with its
// status; else the page sets it aside.
bool resume(host::Entry entry, int* status) {
  std::string kept(size_t(page_resume_size()), '\0');
  page_resume_copy(kept.data());
  WebHost page;
  resumed = &page;
  std::ostringstream recording;
  std::string error;
  bool live = false;
  static bool* went_live;
  went_live = &live;
  *status = host::resume_run(
      kept, &page, recording, entry, "tavo", keep_in_page,
      [] {
        *went_live = true;
        resumed->hold();
      },
      &error);
  resumed = nullptr;
  if (!live) {
    page_set_aside(error.c_str());
    return false;
  }
  std::string text = recording.str();
  page_ended(*status, text.data(), text.size());
  return true;
}

}  // namespace

int run_page(const pc::Config& config, host::Entry entry, int argc, char** argv) {
  host::playing_hook = [](bool playing) { page_playing(playing); };
  page_recording_bound(double(host::recording_max_bytes));
  int size = page_watch_size();
  if (size > int(host::recording_max_bytes)) {
    page_watched(host::replay_refused, "not replayed: larger than a recording can be");
    return host::replay_refused;
  }
  if (size >= 0) {
    std::string text(size_t(size), '\0');
    page_watch_copy(text.data());
    return watch(text, page_watch_speed(), entry);
  }
  host::menu_hook = [](bool waiting, bool random_board) {
    menu_waits = waiting;
    menu_random = random_board;
  };
  host::game_over_hook = [](int32_t result, int16_t board, int16_t cols, int16_t rows,
                            int16_t speed, int16_t level) {
    page_game_over(int(result), board, cols, rows, speed, level);
  };
  host::game_recording_hook = [](const host::GameEnd& g, const std::string& recording) {
    page_game_recording(g.result, g.board, recording.data(), recording.size());
  };
  int resumed_status;
  if (page_resume_size() >= 0 && resume(entry, &resumed_status)) return resumed_status;
  WebHost page;
  // The mode chosen before answers the dialogue, unless the address asks for it (/V).
  std::vector<char*> args(argv, argv + argc);
  static char ask_mode[] = "/V";
  int w = 0, h = 0;
  if (!host::asks_mode(args) && page_mode(0) > 0) {
    w = page_mode(0);
    h = page_mode(1);
    args.push_back(ask_mode);
  }
  host::ModeAnswer answer(&page, w, h);
  answer.player_chose = [](int chosen_w, int chosen_h) { page_chose_mode(chosen_w, chosen_h); };
  args.push_back(nullptr);
  std::ostringstream recording;
  int status = host::record_run(config, &answer, recording, entry, int(args.size()) - 1,
                                args.data(), keep_in_page);
  std::string text = recording.str();
  page_ended(status, text.data(), text.size());
  return status;
}

}  // namespace webhost
