#include "host/sdl/sdl_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "host/sdl/icon.h"
#include "host/sdl/scale.h"
#include "pc/platform.h"
#include "record/replay.h"
#include "run/png.h"

#ifdef _WIN32
#include <windows.h>
#endif
#ifdef TAVO_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#endif

namespace sdlhost {

namespace {

constexpr uint64_t pump_interval_us = 1000;        // safe points poll the window at most this often
constexpr uint64_t away_poll_us = 100000;          // how often a window away looks at the clock
constexpr uint64_t title_us = 4000000;             // how long a message stays in the title
constexpr int stick_on = 16000, stick_off = 8000;  // the left stick's press and release

#ifdef TAVO_HAVE_X11
// SDL wakes its own event wait by sending an event to the window over a second connection.
// When the window is destroyed before the server has taken that event, the error comes in
// as SDL closes the connection, and Xlib's default handler would end the program with
// status 1. An event for a window that is gone loses nothing; every other error goes on to
// the handler that was there before.
XErrorHandler earlier_x_handler = nullptr;

int x_error(Display* display, XErrorEvent* e) {
  if (e->error_code == BadWindow && e->request_code == X_SendEvent) return 0;
  return earlier_x_handler ? earlier_x_handler(display, e) : 0;
}
#endif

// The window's icon: the game's own, as the build drew it.
void set_icon(SDL_Window* window) {
  host::Picture icon;
  std::string error;
  if (!host::read_png_bytes(icon_png, icon_png_size, &icon, &error)) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(icon.rgb.data(), icon.width, icon.height, 24,
                                                      icon.width * 3, SDL_PIXELFORMAT_RGB24);
  if (!s) return;
  SDL_SetWindowIcon(window, s);
  SDL_FreeSurface(s);
}

uint64_t steady_us() {
  using namespace std::chrono;
  return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::open(const Options& options, std::string* error) {
  // Ctrl+C in the terminal stays an interrupt; pointer motion counts window pixels.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
#ifdef TAVO_HAVE_X11
  // Before SDL's own handler, which passes errors on to the one it found.
  if (XErrorHandler found = XSetErrorHandler(x_error); found != x_error) earlier_x_handler = found;
#endif
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *error = SDL_GetError();
    return nullptr;
  }
  SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);  // a window without gamepads plays on
  // SDL falls back on drivers that show nothing; they serve only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(asked && std::strstr(asked, driver))) {
    *error = std::string("only the ") + driver + " video driver was found";
    SDL_Quit();
    return nullptr;
  }
  // On X11 the window's pixels go to the display through shared memory, not through an
  // OpenGL renderer, which costs far more where it is software.
  if (std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window =
      SDL_CreateWindow("TAVO!", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                       SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window) {
    *error = SDL_GetError();
    SDL_Quit();
    return nullptr;
  }
  set_icon(window);
#ifdef _WIN32
  // A console that Windows opened for this program alone (started from Explorer, not from
  // a prompt) would stand empty beside the window: let it go.
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) == 1) FreeConsole();
#endif
  return std::unique_ptr<SdlHost>(new SdlHost(options, window));
}

SdlHost::SdlHost(const Options& options, SDL_Window* window)
    : options_(options), window_(window), sizes_(options.sizes) {
  if (options.place.w > 0 && !kept_size(options.place_picture))
    sizes_.push_back({options.place_picture, {options.place.w, options.place.h}});
  SDL_StopTextInput();  // scan codes only, no text composition
  SDL_DisplayMode dm;
  int hz = SDL_GetCurrentDisplayMode(0, &dm) == 0 && dm.refresh_rate > 0 ? dm.refresh_rate : 60;
  frame_us_ = 1000000 / uint64_t(hz);
  start_us_ = steady_us();
  show_title();
}

SdlHost::~SdlHost() {
  for (SDL_GameController* pad : pads_) SDL_GameControllerClose(pad);
  if (canvas_) SDL_FreeSurface(canvas_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

uint64_t SdlHost::now_us() const {
  return steady_us() - start_us_;
}

uint64_t SdlHost::game_us() const {
  return away_.game(now_us());
}

uint64_t SdlHost::ticks() {
  told_ticks_ = ticks_at(game_us());
  return told_ticks_;
}

Kept SdlHost::kept() const {
  Kept k;
  uint32_t flags = SDL_GetWindowFlags(window_);
  k.fullscreen = flags & SDL_WINDOW_FULLSCREEN;
  k.fullscreen_toggled = toggled_;
  k.view = options_.view;
  k.view_changed = view_changed_;
  if (shown_ && !(flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED))) {
    SDL_GetWindowPosition(window_, &k.place.x, &k.place.y);
    SDL_GetWindowSize(window_, &k.place.w, &k.place.h);
    k.picture = fitted_for_;
  }
  k.sizes = sizes_;
  if (k.place.w > 0) keep_size(&k.sizes, k.picture, {k.place.w, k.place.h});
  return k;
}

uint32_t SdlHost::time_of_day() {
  return ticks_of_day(pc::platform::local_ms_of_day());
}

// ---------------------------------------------------------------------------------------
// Input

void SdlHost::pump() {
  uint64_t now = now_us();
  if (now - last_pump_us_ < pump_interval_us && last_pump_us_ != 0) return;
  last_pump_us_ = now;
  if (title_until_us_ && now >= title_until_us_) set_title("");
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
  flush_motion();
}

bool SdlHost::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:  // the window was closed: the program ends as QUIT ends it
      closed_ = true;
      pc::dos_write("\n");
      pc::dos_exit(0);
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return handle_key(e.key);
    case SDL_MOUSEMOTION:
      // Pointing directly, only a pointer with no button down hovers.
      if (options_.direct_pointer) return e.motion.state == 0 && point(e.motion.x, e.motion.y, 0);
      if (!captured_) return false;
      motion_x_ += e.motion.xrel;
      motion_y_ += e.motion.yrel;
      return false;  // posted by flush_motion
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return handle_button(e.button);
    case SDL_WINDOWEVENT:
      return window_event(e.window);
    default:
      return handle_pad(e);
  }
}

bool SdlHost::handle_key(const SDL_KeyboardEvent& k) {
  const SDL_Keysym& key = k.keysym;
  if (k.type == SDL_KEYUP) return post(keyboard_.release(key.scancode));
  if (host_key(k)) return false;
  if (key.scancode == SDL_SCANCODE_PRINTSCREEN && !k.repeat) save_picture();
  return post(keyboard_.press(key.scancode, key.sym));
}

bool SdlHost::host_key(const SDL_KeyboardEvent& k) {
  const SDL_Keysym& key = k.keysym;
  bool ctrl_shift = (key.mod & KMOD_CTRL) && (key.mod & KMOD_SHIFT);
  bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  if (enter && (key.mod & KMOD_ALT)) {
    if (!k.repeat) toggle_fullscreen();
  } else if (key.scancode == SDL_SCANCODE_F10 && (key.mod & KMOD_CTRL)) {
    capture(false);
  } else if (key.scancode == SDL_SCANCODE_S && ctrl_shift) {
    if (!k.repeat) save_picture();  // Print Screen for desktops that take that key
  } else if (key.scancode == SDL_SCANCODE_V && ctrl_shift) {
    if (k.repeat) return true;
    options_.view = host::next_view(options_.view);
    view_changed_ = true;
    colours_format_ = 0;
    want_redraw();
    set_title(std::string("colours: ") + host::view_name(options_.view));
  } else {
    return false;
  }
  return true;
}

bool SdlHost::post(const ScanCodes& codes) {
  for (int i = 0; i < codes.count; ++i) pc::post_scan_code(codes.code[i]);
  return codes.count > 0;
}

bool SdlHost::handle_button(const SDL_MouseButtonEvent& b) {
  int button = b.button == SDL_BUTTON_LEFT ? 0 : b.button == SDL_BUTTON_RIGHT ? 1 : -1;
  if (button < 0) return false;
  bool down = b.type == SDL_MOUSEBUTTONDOWN;
  if (options_.direct_pointer) {
    if (buttons_down_[button] == down) return false;
    buttons_down_[button] = down;
    return point(b.x, b.y, pc::mouse_button_bit(button, down));
  }
  if (!captured_) {
    if (down && pc::screen().graphics) capture(true);  // this click only takes the pointer
    return false;
  }
  if (buttons_down_[button] == down) return false;  // the release of a click not passed on
  flush_motion();
  buttons_down_[button] = down;
  if (button == 0 && pad_left_) return false;  // the gamepad holds it down already
  pc::post_mouse_button(button, down);
  return true;
}

// ---------------------------------------------------------------------------------------
// Gamepads: the d-pad and the left stick as the arrow keys, south as the left button, east
// as Escape, Start as P, Back as M.

bool SdlHost::handle_pad(const SDL_Event& e) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(pad);
      return false;
    case SDL_CONTROLLERDEVICEREMOVED: {
      SDL_GameController* pad = SDL_GameControllerFromInstanceID(e.cdevice.which);
      auto at = std::find(pads_.begin(), pads_.end(), pad);
      if (at == pads_.end()) return false;
      SDL_GameControllerClose(pad);
      pads_.erase(at);
      // What it held is let go.
      bool input = pad_left(false);
      for (SDL_Scancode sc :
           {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN, SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT,
            SDL_SCANCODE_ESCAPE, SDL_SCANCODE_P, SDL_SCANCODE_M})
        input = post(keyboard_.release(sc)) || input;
      stick_[0] = stick_[1] = 0;
      if (pads_.empty() && typing_.on()) {
        typing_.stop();
        show_title();
      }
      return input;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
      using host::PadControl;
      static const std::pair<SDL_GameControllerButton, PadControl> controls[] = {
          {SDL_CONTROLLER_BUTTON_DPAD_UP, PadControl::up},
          {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadControl::down},
          {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadControl::left},
          {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadControl::right},
          {SDL_CONTROLLER_BUTTON_A, PadControl::south},
          {SDL_CONTROLLER_BUTTON_B, PadControl::east},
          {SDL_CONTROLLER_BUTTON_START, PadControl::start},
          {SDL_CONTROLLER_BUTTON_BACK, PadControl::back},
          {SDL_CONTROLLER_BUTTON_Y, PadControl::north}};
      for (auto [button, control] : controls)
        if (down && e.cbutton.button == button && pad_typed(control)) return true;
      switch (e.cbutton.button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
          return pad_key(SDL_SCANCODE_UP, SDLK_UP, down);
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
          return pad_key(SDL_SCANCODE_DOWN, SDLK_DOWN, down);
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
          return pad_key(SDL_SCANCODE_LEFT, SDLK_LEFT, down);
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
          return pad_key(SDL_SCANCODE_RIGHT, SDLK_RIGHT, down);
        case SDL_CONTROLLER_BUTTON_A:
          return pad_left(down);
        case SDL_CONTROLLER_BUTTON_B:
          return pad_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, down);
        case SDL_CONTROLLER_BUTTON_START:
          return pad_key(SDL_SCANCODE_P, SDLK_p, down);
        case SDL_CONTROLLER_BUTTON_BACK:
          return pad_key(SDL_SCANCODE_M, SDLK_m, down);
        default:
          return false;
      }
    }
    case SDL_CONTROLLERAXISMOTION: {
      int axis = e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX   ? 0
                 : e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY ? 1
                                                             : -1;
      if (axis < 0) return false;
      int v = e.caxis.value, was = stick_[axis];
      int now = v >= stick_on ? 1 : v <= -stick_on ? -1 : std::abs(v) < stick_off ? 0 : was;
      if (now == was) return false;
      stick_[axis] = now;
      static const SDL_Scancode keys[2][2] = {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT},
                                              {SDL_SCANCODE_UP, SDL_SCANCODE_DOWN}};
      bool input = false;
      if (was != 0) input = post(keyboard_.release(keys[axis][was > 0]));
      using host::PadControl;
      static const PadControl controls[2][2] = {{PadControl::left, PadControl::right},
                                                {PadControl::up, PadControl::down}};
      if (now != 0 && pad_typed(controls[axis][now > 0])) return true;
      if (now != 0) {
        SDL_Scancode sc = keys[axis][now > 0];
        input = post(keyboard_.press(sc, SDL_GetKeyFromScancode(sc))) || input;
      }
      return input;
    }
    default:
      return false;
  }
}

bool SdlHost::pad_typed(host::PadControl control) {
  std::vector<uint8_t> codes;
  bool was = typing_.on();
  if (!typing_.press(control, &codes)) return false;
  for (uint8_t c : codes) pc::post_scan_code(c);
  if (typing_.on() != was) show_title();
  return true;
}

bool SdlHost::pad_key(SDL_Scancode sc, SDL_Keycode sym, bool down) {
  return post(down ? keyboard_.press(sc, sym) : keyboard_.release(sc));
}

bool SdlHost::pad_left(bool down) {
  if (pad_left_ == down) return false;
  pad_left_ = down;
  if (buttons_down_[0]) return false;  // the mouse holds it down
  pc::post_mouse_button(0, down);
  return true;
}

bool SdlHost::point(int x, int y, uint16_t buttons) {
  if (!pc::screen().graphics) return false;
  // Window points to the surface's pixels, where the picture's place is counted.
  int w, h;
  SDL_GetWindowSize(window_, &w, &h);
  if (w > 0 && h > 0) {
    x = int(int64_t(x) * window_size_.w / w);
    y = int(int64_t(y) * window_size_.h / h);
  }
  const Point p = picture_pixel(place_, mode_, x, y);
  if (buttons == 0 && p == pointed_) return false;
  pointed_ = p;
  pc::post_mouse_point(host::mouse_int16(p.x), host::mouse_int16(p.y), buttons);
  return true;
}

bool SdlHost::flush_motion() {
  if (motion_x_ == 0 && motion_y_ == 0) return false;
  pc::post_mouse_motion(host::mouse_int16(motion_x_), host::mouse_int16(motion_y_));
  motion_x_ = motion_y_ = 0;
  return true;
}

void SdlHost::capture(bool on) {
  if (on == captured_) return;
  if (!on) {
    flush_motion();
    for (int b = 0; b < 2; ++b) {
      if (buttons_down_[b]) pc::post_mouse_button(b, false);
      buttons_down_[b] = false;
    }
  }
  captured_ = on;
  if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0) {
    SDL_SetWindowGrab(window_, on ? SDL_TRUE : SDL_FALSE);
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
  }
}

// ---------------------------------------------------------------------------------------
// The window away: unfocused, minimised or hidden, the game's clock stands still.

bool SdlHost::window_event(const SDL_WindowEvent& w) {
  switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
      set_away(false, hidden_);
      return lose_focus();
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      set_away(true, hidden_);
      return false;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      set_away(focused_, true);
      return false;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
      set_away(focused_, false);
      want_redraw();
      return false;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      want_redraw();
      return false;
    default:
      return false;
  }
}

void SdlHost::set_away(bool focused, bool hidden) {
  focused_ = focused;
  hidden_ = hidden;
  bool away = options_.pause_when_away && shown_ && (!focused || hidden);
  if (!away_.set_away(away, now_us())) return;
  show_title();
  want_redraw();
}

bool SdlHost::lose_focus() {
  bool had_buttons = buttons_down_[0] || buttons_down_[1];
  capture(false);
  std::vector<uint8_t> codes = keyboard_.release_all();  // no key stays down in the game
  for (uint8_t c : codes) pc::post_scan_code(c);
  return had_buttons || !codes.empty();
}

void SdlHost::toggle_fullscreen() {
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  toggled_ = true;
  want_redraw();
}

void SdlHost::set_title(const std::string& message) {
  message_ = message;
  title_until_us_ = message.empty() ? 0 : std::max<uint64_t>(now_us() + title_us, 1);
  show_title();
}

void SdlHost::show_title() {
  std::string title = window_title(
      {options_.title_part, away() ? "paused" : "", typing_.on() ? "typing" : "", message_});
  SDL_SetWindowTitle(window_, title.c_str());
}

// ---------------------------------------------------------------------------------------
// Waiting

bool SdlHost::wait_until(uint64_t deadline_us, bool stop_on_input) {
  for (;;) {
    uint64_t now = now_us();
    if (frame_waiting_ && now >= next_frame_us_) update();
    if (title_until_us_ && now >= title_until_us_) set_title("");
    uint64_t game = game_us();
    if (!away() && game >= deadline_us) return false;
    // Away, the deadline in the game's time comes no nearer: only the return ends the wait.
    uint64_t wait = away() ? away_poll_us : deadline_us - game;
    if (frame_waiting_) wait = std::min(wait, next_frame_us_ > now ? next_frame_us_ - now : 0);
    if (title_until_us_) wait = std::min(wait, title_until_us_ - now);
    int ms = int(std::max<uint64_t>(1, (wait + 999) / 1000));
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, ms)) continue;
    bool input = handle(e);
    while (SDL_PollEvent(&e)) input = handle(e) || input;
    input = flush_motion() || input;
    if (input && stop_on_input) return true;
  }
}

void SdlHost::halt(bool for_key) {
  if (for_key && !shown_ && !pc::screen().graphics) {
    text_wanted_ = true;
    update();
  }
  // A tick that fell due after the machine last asked is already an interrupt to take.
  wait_until(tick_due_us(told_ticks_ + 1), true);
}

void SdlHost::delay(unsigned ms) {
  wait_until(game_us() + uint64_t(ms) * 1000, false);
}

void SdlHost::ended() {
  if (closed_ || pc::screen().graphics || pc::text_blank()) return;
  // Only what comes now ends the wait, not keys and clicks that the program left unread.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
  SDL_FlushEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
  text_wanted_ = true;
  for (;;) {
    update();
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, 20)) continue;
    do {
      switch (e.type) {
        case SDL_QUIT:
        case SDL_MOUSEBUTTONDOWN:
          return;
        case SDL_KEYDOWN: {
          const SDL_Keysym& key = e.key.keysym;
          if (key.scancode == SDL_SCANCODE_RETURN && (key.mod & KMOD_ALT)) {
            toggle_fullscreen();
          } else if (!e.key.repeat &&
                     (key.scancode < SDL_SCANCODE_LCTRL || key.scancode > SDL_SCANCODE_RGUI)) {
            return;  // a key other than a shift, Ctrl, Alt or the logo key
          }
          break;
        }
        case SDL_WINDOWEVENT:
          window_event(e.window);
          break;
        default:
          break;
      }
    } while (SDL_PollEvent(&e));
  }
}

// ---------------------------------------------------------------------------------------
// The picture

void SdlHost::want_redraw() {
  redraw_ = true;
  frame_waiting_ = true;
}

bool SdlHost::window_wanted(const pc::Screen& s) const {
  return shown_ || s.graphics || text_wanted_;
}

void SdlHost::present() {
  // At most one frame per display refresh; showing the window does not wait.
  if (now_us() < next_frame_us_ && (shown_ || !window_wanted(pc::screen()))) {
    frame_waiting_ = true;
    return;
  }
  update();
}

void SdlHost::present_now() {
  next_frame_us_ = 0;
  update();
}

void SdlHost::update() {
  frame_waiting_ = false;
  pc::Screen s = pc::screen();
  Size picture = s.graphics ? Size{s.width, s.height} : Size{pc::text_width, pc::text_height};
  if (!shown_) {
    if (!window_wanted(s)) return;
    show_window(picture);
  } else if (picture != fitted_for_) {
    // Another mode: the window takes the size it had for it, or the one the rule gives it,
    // unless the player made it fill the screen.
    bool free = !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED));
    if (free) {
      Size now;
      SDL_GetWindowSize(window_, &now.w, &now.h);
      keep_size(&sizes_, fitted_for_, now);
    }
    fitted_for_ = picture;
    if (free) fit_window(picture, Fit::same_centre);
  }
  if (!s.graphics) capture(false);

  // The runs of rows that changed since the last frame.
  const host::ScreenCopy::Change& change = copy_.take(now_us(), redraw_);
  if (change.anew) {
    colours_format_ = 0;
    redraw_ = true;
  }
  mode_ = {copy_.width(), copy_.height()};
  changed_ = change.rows;
  if (changed_.empty() && !redraw_) {
    next_frame_us_ = now_us() + frame_us_;  // nor is it looked at again within a refresh
    return;
  }
  render();
}

void SdlHost::show_window(Size picture) {
  fitted_for_ = picture;
  const Rect& kept = options_.place;
  SDL_Rect bounds;
  int display = -1;  // the display that holds the place kept
  for (int i = 0; kept.w > 0 && display < 0 && i < SDL_GetNumVideoDisplays(); ++i) {
    if (SDL_GetDisplayUsableBounds(i, &bounds) == 0 && kept.x >= bounds.x && kept.y >= bounds.y &&
        kept.x < bounds.x + bounds.w && kept.y < bounds.y + bounds.h)
      display = i;
  }
  const Size* size = kept_size(picture);
  bool same = display >= 0 && size;
  if (same) {
    // As the player left it, but never larger than the usable area.
    SDL_SetWindowSize(window_, std::min(size->w, bounds.w), std::min(size->h, bounds.h));
    SDL_SetWindowPosition(window_, kept.x, kept.y);
  } else if (display >= 0) {
    SDL_SetWindowPosition(window_, kept.x, kept.y);  // on that display, and fitted there
    fit_window(picture, Fit::corner);
  } else {
    fit_window(picture, Fit::centre);
  }
  if (options_.fullscreen) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_PumpEvents();  // else taking the window's surface can move it back on X11
  // The decorations are known only once the window is shown. The place kept is the
  // inside's, which a window manager may have taken for its frame's: it is set again.
  int top = 0, left = 0, bottom = 0, right = 0;
  if (!options_.fullscreen &&
      SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 &&
      top + left + bottom + right > 0) {
    if (display >= 0) SDL_SetWindowPosition(window_, kept.x, kept.y);
    if (!same) fit_window(picture, display < 0 ? Fit::centre : Fit::corner);
    SDL_PumpEvents();
  }
  shown_ = true;
  redraw_ = true;
  if (!options_.notice.empty()) set_title(options_.notice);
}

const Size* SdlHost::kept_size(Size picture) const {
  for (const auto& [shown, size] : sizes_)
    if (shown == picture) return &size;
  return nullptr;
}

void SdlHost::keep_size(std::vector<std::pair<Size, Size>>* sizes, Size picture, Size size) {
  std::erase_if(*sizes, [&](const auto& kept) { return kept.first == picture; });
  sizes->push_back({picture, size});  // the latest last
}

void SdlHost::fit_window(Size picture, Fit fit) {
  int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(display, &usable) != 0) usable = {0, 0, 0, 0};
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
  int was_x, was_y, was_w, was_h;
  SDL_GetWindowPosition(window_, &was_x, &was_y);
  SDL_GetWindowSize(window_, &was_w, &was_h);
  // The size kept for the picture, or the largest whole multiple that fits.
  Size size =
      fit_window_size(picture, options_.scale, {usable.w, usable.h}, {left + right, top + bottom});
  if (const Size* kept = kept_size(picture); kept && fit == Fit::same_centre) {
    size = {std::min(kept->w, std::max(1, usable.w - left - right)),
            std::min(kept->h, std::max(1, usable.h - top - bottom))};
  }
  SDL_SetWindowSize(window_, size.w, size.h);
  // The window's inside, within the usable area less the decorations.
  int x0 = usable.x + left, y0 = usable.y + top;
  int room_w = usable.w - left - right, room_h = usable.h - top - bottom;
  int x = x0 + std::max(0, (room_w - size.w) / 2), y = y0 + std::max(0, (room_h - size.h) / 2);
  if (fit != Fit::centre) {
    x = fit == Fit::corner ? was_x : was_x + (was_w - size.w) / 2;
    y = fit == Fit::corner ? was_y : was_y + (was_h - size.h) / 2;
    x = std::max(x0, std::min(x, x0 + room_w - size.w));
    y = std::max(y0, std::min(y, y0 + room_h - size.h));
  }
  SDL_SetWindowPosition(window_, x, y);
}

void SdlHost::render() {
  SDL_Surface* window = SDL_GetWindowSurface(window_);
  if (!window) {
    if (!surface_failed_)
      std::fprintf(stderr, "tavo: cannot draw in the window: %s\n", SDL_GetError());
    surface_failed_ = true;
    return;
  }
  Size size{window->w, window->h};
  bool all = redraw_ || size != window_size_ || mode_ != taps_mode_;
  if (all) {
    window_size_ = size;
    taps_mode_ = mode_;
    place_ = picture_place(mode_, size, options_.scaling);
    taps_x_ = sharp_taps(mode_.w, place_.w);
    taps_y_ = sharp_taps(mode_.h, place_.h);
    scaled_[0].resize(size_t(place_.w));
    scaled_[1].resize(size_t(place_.w));
  }
  // Pixels of four bytes are drawn in place; others through a canvas of that kind.
  SDL_Surface* to = window;
  if (window->format->BytesPerPixel != 4) {
    if (!canvas_ || canvas_->w != size.w || canvas_->h != size.h) {
      if (canvas_) SDL_FreeSurface(canvas_);
      canvas_ = SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!canvas_) return;
    }
    to = canvas_;
  }
  bool paused = away();
  if (colours_format_ != to->format->format || paused != away_shown_) {
    uint8_t rgb[768];
    host::apply_view(options_.view, copy_.rgb(), rgb, 256);
    if (paused)
      for (uint8_t& c : rgb) c = uint8_t(c * 2 / 5);  // dimmed under the word
    for (int i = 0; i < 256; ++i)
      colours_[i] = SDL_MapRGB(to->format, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    colours_format_ = to->format->format;
    away_shown_ = paused;
  }
  if (all) {
    SDL_FillRect(to, nullptr, SDL_MapRGB(to->format, 0, 0, 0));  // the bars
    changed_.assign(1, {0, mode_.h - 1});
  }

  if (SDL_MUSTLOCK(to) && SDL_LockSurface(to) != 0) return;
  cached_[0] = cached_[1] = -1;
  auto scaled = [&](int row) {
    std::vector<uint32_t>& line = scaled_[row & 1];
    if (cached_[row & 1] != row) {
      scale_row(copy_.pixels() + size_t(row) * mode_.w, colours_, taps_x_, line.data());
      cached_[row & 1] = row;
    }
    return line.data();
  };
  std::vector<SDL_Rect> rects;
  for (auto [first, last] : changed_) {
    // The output rows that read any of these source rows.
    auto from = std::lower_bound(taps_y_.begin(), taps_y_.end(), first - 1,
                                 [](const Tap& t, int row) { return t.index < row; });
    auto to_end = std::upper_bound(taps_y_.begin(), taps_y_.end(), last,
                                   [](int row, const Tap& t) { return row < t.index; });
    if (from >= to_end) continue;
    int y0 = int(from - taps_y_.begin()), y1 = int(to_end - taps_y_.begin());
    for (int y = y0; y < y1; ++y) {
      const Tap& t = taps_y_[size_t(y)];
      auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(to->pixels) +
                                              size_t(place_.y + y) * size_t(to->pitch)) +
                  place_.x;
      if (t.weight == 0) {
        std::memcpy(out, scaled(t.index), size_t(place_.w) * 4);
      } else {
        blend_rows(scaled(t.index), scaled(t.index + 1), t.weight, place_.w, out);
      }
    }
    rects.push_back({place_.x, place_.y + y0, place_.w, y1 - y0});
  }
  if (SDL_MUSTLOCK(to)) SDL_UnlockSurface(to);
  if (paused) draw_paused(to, &rects);

  if (to == canvas_ && all) {
    SDL_BlitSurface(canvas_, nullptr, window, nullptr);
  } else if (to == canvas_) {
    for (SDL_Rect r : rects) SDL_BlitSurface(canvas_, &r, window, &r);
  }
  if (all) {
    SDL_UpdateWindowSurface(window_);
  } else {
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size()));
  }
  ++frames_;
  next_frame_us_ = now_us() + frame_us_;
  redraw_ = false;
}

void SdlHost::draw_paused(SDL_Surface* to, std::vector<SDL_Rect>* rects) {
  static const char* const word[6][7] = {
      {"11110", "10001", "10001", "11110", "10000", "10000", "10000"},  // P
      {"01110", "10001", "10001", "11111", "10001", "10001", "10001"},  // A
      {"10001", "10001", "10001", "10001", "10001", "10001", "01110"},  // U
      {"01111", "10000", "10000", "01110", "00001", "00001", "11110"},  // S
      {"11111", "10000", "10000", "11110", "10000", "10000", "11111"},  // E
      {"11110", "10001", "10001", "10001", "10001", "10001", "11110"},  // D
  };
  const int block = std::max(1, place_.w / 120), w = 35 * block, h = 7 * block;
  SDL_Rect box{place_.x + (place_.w - w) / 2 - 2 * block, place_.y + (place_.h - h) / 2 - 2 * block,
               w + 4 * block, h + 4 * block};
  SDL_FillRect(to, &box, SDL_MapRGB(to->format, 0, 0, 0));
  const uint32_t white = SDL_MapRGB(to->format, 255, 255, 255);
  for (int g = 0; g < 6; ++g) {
    for (int row = 0; row < 7; ++row) {
      for (int col = 0; col < 5; ++col) {
        if (word[g][row][col] != '1') continue;
        SDL_Rect r{box.x + 2 * block + (6 * g + col) * block, box.y + 2 * block + row * block,
                   block, block};
        SDL_FillRect(to, &r, white);
      }
    }
  }
  rects->push_back(box);
}

void SdlHost::save_picture() {
  host::Picture picture;
  host::take_picture(&picture);
  if (options_.view_snapshots) {
    host::apply_view(options_.view, picture.rgb.data(), picture.rgb.data(),
                     picture.width * picture.height);
  }
  char name[16];
  int n = 1;
  for (; n <= 9999; ++n) {
    std::snprintf(name, sizeof name, "tavo%04d.png", n);
    if (!pc::platform::exists(name)) break;
  }
  std::string error;
  std::string said;
  if (n > 9999) {
    said = "no free name for a picture in this directory";
  } else if (!host::write_png(name, picture, &error, true)) {  // a file made meanwhile stays
    said = error;
  } else {
    said = std::string("picture saved as ") + name;
    host::note_snapshot(name);  // a recording takes it again where it was taken
  }
  std::fprintf(stderr, "tavo: %s\n", said.c_str());
  set_title(said);
}

}  // namespace sdlhost
