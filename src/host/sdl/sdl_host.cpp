#include "host/sdl/sdl_host.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/png.h"

namespace sdlhost {

namespace {

constexpr uint64_t pump_interval_us = 1000;  // safe points poll the window at most this often

uint64_t steady_us() {
  using namespace std::chrono;
  return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::unique_ptr<SdlHost> SdlHost::open(const Options& options, std::string* error) {
  // Ctrl+C in the terminal stays an interrupt; pointer motion counts window pixels.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    *error = SDL_GetError();
    return nullptr;
  }
  // SDL falls back on drivers that show nothing; they serve only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if ((std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      !(asked && std::strstr(asked, driver))) {
    *error = std::string("only the ") + driver + " video driver was found";
    SDL_Quit();
    return nullptr;
  }
  SDL_Window* window =
      SDL_CreateWindow("TAVO!", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640, 480,
                       SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  SDL_Renderer* renderer = nullptr;
  if (window) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!renderer) {
    *error = SDL_GetError();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return nullptr;
  }
  return std::unique_ptr<SdlHost>(new SdlHost(options, window, renderer));
}

SdlHost::SdlHost(const Options& options, SDL_Window* window, SDL_Renderer* renderer)
    : options_(options), window_(window), renderer_(renderer) {
  SDL_StopTextInput();  // scan codes only, no text composition
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer_, &info) == 0) {
    targets_ = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
    max_texture_ = std::min(info.max_texture_width, info.max_texture_height);
  }
  SDL_DisplayMode dm;
  int hz = SDL_GetCurrentDisplayMode(0, &dm) == 0 && dm.refresh_rate > 0 ? dm.refresh_rate : 60;
  frame_us_ = 1000000 / uint64_t(hz);
  start_us_ = steady_us();
}

SdlHost::~SdlHost() {
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (source_) SDL_DestroyTexture(source_);
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

uint64_t SdlHost::now_us() const {
  return steady_us() - start_us_;
}

uint64_t SdlHost::ticks() {
  return ticks_at(now_us());
}

uint32_t SdlHost::time_of_day() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm local;
  localtime_r(&t, &local);
  auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return ticks_of_day(
      uint32_t((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 + ms));
}

// ---------------------------------------------------------------------------------------
// Input

void SdlHost::pump() {
  uint64_t now = now_us();
  if (now - last_pump_us_ < pump_interval_us && last_pump_us_ != 0) return;
  last_pump_us_ = now;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle(e);
  flush_motion();
}

bool SdlHost::handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      pc::dos_exit(0);  // the window was closed: the program ends as QUIT ends it
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      return handle_key(e.key);
    case SDL_MOUSEMOTION:
      if (!captured_) return false;
      motion_x_ += e.motion.xrel;
      motion_y_ += e.motion.yrel;
      return false;  // posted by flush_motion
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return handle_button(e.button);
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) return lose_focus();
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        want_redraw();
      }
      return false;
    case SDL_RENDER_TARGETS_RESET:
      enlarged_stale_ = true;
      want_redraw();
      return false;
    case SDL_RENDER_DEVICE_RESET:
      drop_textures();
      want_redraw();
      return false;
    default:
      return false;
  }
}

bool SdlHost::handle_key(const SDL_KeyboardEvent& k) {
  const SDL_Keysym& key = k.keysym;
  if (k.type == SDL_KEYUP) return post(keyboard_.release(key.scancode));
  bool enter = key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER;
  if (enter && (key.mod & KMOD_ALT)) {
    if (!k.repeat) toggle_fullscreen();
    return false;
  }
  if (key.scancode == SDL_SCANCODE_F10 && (key.mod & KMOD_CTRL)) {
    capture(false);
    return false;
  }
  if (key.scancode == SDL_SCANCODE_PRINTSCREEN && !k.repeat) save_picture();
  return post(keyboard_.press(key.scancode, key.sym));
}

bool SdlHost::post(const ScanCodes& codes) {
  for (int i = 0; i < codes.count; ++i) pc::post_scan_code(codes.code[i]);
  return codes.count > 0;
}

bool SdlHost::handle_button(const SDL_MouseButtonEvent& b) {
  int button = b.button == SDL_BUTTON_LEFT ? 0 : b.button == SDL_BUTTON_RIGHT ? 1 : -1;
  if (button < 0) return false;
  bool down = b.type == SDL_MOUSEBUTTONDOWN;
  if (!captured_) {
    if (down) capture(true);  // this click only takes the pointer
    return false;
  }
  if (buttons_down_[button] == down) return false;  // the release of a click not passed on
  flush_motion();
  buttons_down_[button] = down;
  pc::post_mouse_button(button, down);
  return true;
}

bool SdlHost::flush_motion() {
  if (motion_x_ == 0 && motion_y_ == 0) return false;
  auto clamp = [](int v) { return int16_t(std::clamp(v, -32768, 32767)); };
  pc::post_mouse_motion(clamp(motion_x_), clamp(motion_y_));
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
  want_redraw();
}

// ---------------------------------------------------------------------------------------
// Waiting

bool SdlHost::wait_until(uint64_t deadline_us, bool stop_on_input) {
  for (;;) {
    uint64_t now = now_us();
    if (frame_waiting_ && now >= next_frame_us_) update();
    if (now >= deadline_us) return false;
    uint64_t until = frame_waiting_ ? std::min(deadline_us, next_frame_us_) : deadline_us;
    int ms = int(std::max<uint64_t>(1, (until - now + 999) / 1000));
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, ms)) continue;
    bool input = handle(e);
    while (SDL_PollEvent(&e)) input = handle(e) || input;
    input = flush_motion() || input;
    if (input && stop_on_input) return true;
  }
}

void SdlHost::halt(bool) {
  wait_until(tick_due_us(ticks() + 1), true);
}

void SdlHost::delay(unsigned ms) {
  wait_until(now_us() + uint64_t(ms) * 1000, false);
}

// ---------------------------------------------------------------------------------------
// The picture

void SdlHost::want_redraw() {
  redraw_ = true;
  frame_waiting_ = true;
}

void SdlHost::present() {
  // At most one frame per display refresh; showing or hiding the window does not wait.
  if (now_us() < next_frame_us_ && pc::screen().graphics == shown_) {
    frame_waiting_ = true;
    return;
  }
  update();
}

void SdlHost::present_now() {
  next_frame_us_ = 0;
  update();
}

void SdlHost::drop_textures() {
  if (enlarged_) SDL_DestroyTexture(enlarged_);
  if (source_) SDL_DestroyTexture(source_);
  enlarged_ = source_ = nullptr;
}

void SdlHost::update() {
  frame_waiting_ = false;
  bool all = false;  // every row is converted again
  pc::Screen s = pc::screen();
  if (!s.graphics) {
    if (shown_) {
      capture(false);
      SDL_HideWindow(window_);  // text goes to the terminal
      shown_ = false;
    }
    return;
  }
  if (!shown_) show_window(s);

  Size mode{s.width, s.height};
  if (!source_ || mode != mode_ || pc::mode_generation() != mode_generation_) {
    drop_textures();
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                mode.w, mode.h);
    if (!source_) return;
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
    mode_ = mode;
    mode_generation_ = pc::mode_generation();
    last_.assign(size_t(mode.w) * mode.h, 0);
    all = true;
  }
  if (!have_colours_ || pc::dac_generation() != dac_generation_) {
    uint8_t rgb6[768];
    pc::dac_read_all(rgb6);
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
      uint32_t c = 0xFF000000;
      for (int k = 0; k < 3; ++k) {
        uint32_t v = rgb6[3 * i + k] & 63u;
        c |= ((v << 2) | (v >> 4)) << (16 - 8 * k);
      }
      colours[i] = c;
    }
    if (std::memcmp(colours, colours_, sizeof colours) != 0) {
      std::memcpy(colours_, colours, sizeof colours);
      all = true;
    }
    dac_generation_ = pc::dac_generation();
    have_colours_ = true;
  }

  // Only the rows that changed since the last frame are converted and uploaded.
  int first = -1, last = -1;
  for (int y = 0; y < mode.h; ++y) {
    const uint8_t* row = s.pixels + size_t(y) * s.pitch;
    uint8_t* kept = last_.data() + size_t(y) * mode.w;
    if (all || std::memcmp(row, kept, size_t(mode.w)) != 0) {
      std::memcpy(kept, row, size_t(mode.w));
      if (first < 0) first = y;
      last = y;
    }
  }
  if (first >= 0) {
    SDL_Rect rows{0, first, mode.w, last - first + 1};
    void* out;
    int pitch;
    if (SDL_LockTexture(source_, &rows, &out, &pitch) != 0) return;
    for (int y = first; y <= last; ++y) {
      const uint8_t* in = last_.data() + size_t(y) * mode.w;
      auto* px = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(out) +
                                             size_t(y - first) * size_t(pitch));
      for (int x = 0; x < mode.w; ++x) px[x] = colours_[in[x]];
    }
    SDL_UnlockTexture(source_);
    enlarged_stale_ = true;
  } else if (!redraw_) {
    return;  // nothing changed
  }
  render();
}

void SdlHost::show_window(const pc::Screen& s) {
  Size desktop;
  SDL_Rect bounds;
  int display = SDL_GetWindowDisplayIndex(window_);
  if (SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &bounds) == 0) {
    desktop = {bounds.w, bounds.h};
  }
  Size size = first_window_size({s.width, s.height}, options_.scale, desktop);
  SDL_SetWindowSize(window_, size.w, size.h);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  if (options_.fullscreen) SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  shown_ = true;
  redraw_ = true;
}

void SdlHost::render() {
  int out_w, out_h;
  if (SDL_GetRendererOutputSize(renderer_, &out_w, &out_h) != 0) return;
  Rect place = letterbox(display_size(mode_), {out_w, out_h});
  SDL_Rect to{place.x, place.y, place.w, place.h};
  SDL_Texture* picture = source_;
  // Sharp even pixels: whole factors first, then one smooth scale to the place.
  Size f = prescale(mode_, {place.w, place.h}, max_texture_);
  Size big{mode_.w * f.w, mode_.h * f.h};
  if (targets_ && big != Size{place.w, place.h}) {
    if (!enlarged_ || big != enlarged_size_) {
      if (enlarged_) SDL_DestroyTexture(enlarged_);
      enlarged_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    big.w, big.h);
      if (enlarged_) SDL_SetTextureScaleMode(enlarged_, SDL_ScaleModeLinear);
      enlarged_size_ = big;
      enlarged_stale_ = true;
    }
    if (enlarged_ && enlarged_stale_ && SDL_SetRenderTarget(renderer_, enlarged_) == 0) {
      SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      enlarged_stale_ = false;
    }
    if (enlarged_ && !enlarged_stale_) picture = enlarged_;
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, picture, nullptr, &to);
  SDL_RenderPresent(renderer_);
  place_ = place;
  ++frames_;
  next_frame_us_ = now_us() + frame_us_;
  redraw_ = false;
}

void SdlHost::save_picture() {
  host::Picture picture;
  if (!host::take_picture(&picture)) return;
  char name[16];
  int n = 1;
  for (; n <= 9999; ++n) {
    std::snprintf(name, sizeof name, "tavo%04d.png", n);
    if (access(name, F_OK) != 0) break;
  }
  std::string error;
  if (n > 9999) {
    std::fprintf(stderr, "tavo: no free name for a picture in this directory\n");
  } else if (!host::write_png(name, picture, &error)) {
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
  } else {
    std::fprintf(stderr, "tavo: picture saved as %s\n", name);
  }
}

}  // namespace sdlhost
