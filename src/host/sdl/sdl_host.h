// The player's window: the emulated PC's screen, keyboard, mouse and clock on SDL2.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/sdl/keys.h"
#include "host/sdl/scale.h"
#include "host/sdl/view.h"
#include "pc/pc.h"
#include "run/clock.h"
#include "run/pad_typing.h"
#include "run/screen.h"
#include "run/views.h"

namespace sdlhost {

struct Options {
  int scale = 0;  // first window size in display sizes; 0: as large as fits the desktop
  host::Scaling scaling = host::Scaling::automatic;  // of the picture in the window
  bool fullscreen = false;
  // The pointer picks what it points at (never captured); else the mouse moves the game's
  // selection by its motion, once a click has taken the pointer.
  bool direct_pointer = false;
  // The window's first place on the desktop, as kept, and the picture it had that size
  // for: a first picture of another size keeps the place but fits the size. w 0: fitted
  // and centred.
  Rect place;
  Size place_picture;
  std::vector<std::pair<Size, Size>> sizes;  // the window's size kept for each picture
  host::View view = host::View::normal;
  bool view_snapshots = false;  // snapshots in the view's colours too
  bool pause_when_away = true;  // no ticks while the window is unfocused or minimised
  // Shown in the title for the whole run, after "TAVO!" and before "paused" and a passing
  // message.
  std::string title_part;
  std::string notice;  // said in the title for a few seconds once the window shows
};

// What the player left the window as, for the settings.
struct Kept {
  Rect place;    // w 0: never shown, or in fullscreen or maximised at the end
  Size picture;  // what the window showed then
  std::vector<std::pair<Size, Size>> sizes;  // its size for each picture it showed
  bool fullscreen = false, fullscreen_toggled = false;
  host::View view = host::View::normal;
  bool view_changed = false;
};

class SdlHost : public pc::Host {
 public:
  // The window, hidden until the program first shows something: a graphics mode, or the
  // text screen when it waits for a key there. Then it shows whatever the adapter shows.
  // Null when no display can be opened, with the reason in *error.
  static std::unique_ptr<SdlHost> open(const Options& options, std::string* error);
  ~SdlHost() override;
  SdlHost(const SdlHost&) = delete;
  SdlHost& operator=(const SdlHost&) = delete;

  uint64_t ticks() override;
  uint32_t time_of_day() override;
  void pump() override;
  void halt(bool for_key) override;
  void delay(unsigned ms) override;
  void present() override;
  // A message left on the text screen stays in the window until a key, a click or the
  // window's close; a window closed by the player, or a blank text screen, goes at once.
  void ended() override;

  // Presents as if a display refresh had passed since the last frame (for measurements).
  void present_now();
  uint64_t frames() const { return frames_; }  // frames presented so far
  SDL_Window* window() const { return window_; }
  Kept kept() const;
  bool away() const { return away_.away(); }  // the game's clock stands still
  bool captured() const { return captured_; }
  Rect place() const { return place_; }  // where the last frame went in the window

 private:
  SdlHost(const Options& options, SDL_Window* window);
  uint64_t now_us() const;
  // One event; true when it gave the machine input.
  bool handle(const SDL_Event& e);
  bool handle_key(const SDL_KeyboardEvent& k);
  bool handle_button(const SDL_MouseButtonEvent& b);
  bool post(const ScanCodes& codes);
  // Direct pointing at window point (x, y), with the button events of `buttons`; a move
  // to the same picture pixel gives nothing.
  bool point(int x, int y, uint16_t buttons);
  bool flush_motion();
  void capture(bool on);
  bool lose_focus();
  void toggle_fullscreen();
  // A host key (Alt+Enter and the like) that the game never sees; true when k was one.
  bool host_key(const SDL_KeyboardEvent& k);
  bool window_event(const SDL_WindowEvent& w);  // true when it gave the machine input
  void set_away(bool focused, bool hidden);
  uint64_t game_us() const;  // now_us() less the time away
  bool handle_pad(const SDL_Event& e);
  bool pad_key(SDL_Scancode sc, SDL_Keycode sym, bool down);
  bool pad_left(bool down);
  bool pad_typed(host::PadControl control);    // true when typing took the press
  void set_title(const std::string& message);  // a message for a few seconds; "": none
  void show_title();
  // While away, the picture dimmed and the word over it, as rects of the surface.
  void draw_paused(SDL_Surface* to, std::vector<SDL_Rect>* rects);
  // Takes events until deadline_us (or the first input), drawing frames as they fall due.
  bool wait_until(uint64_t deadline_us, bool stop_on_input);
  void want_redraw();
  bool window_wanted(const pc::Screen& s) const;
  // Shows the window when it is wanted, and draws the picture if it changed.
  void update();
  void show_window(Size picture);
  const Size* kept_size(Size picture) const;  // null when none is kept
  // The window's size for picture, as the latest of sizes.
  static void keep_size(std::vector<std::pair<Size, Size>>* sizes, Size picture, Size size);
  // The window sized for picture: centred in the usable area, at its top-left corner, or
  // about its centre (so that one centred stays centred), always within the usable area.
  enum class Fit { centre, corner, same_centre };
  void fit_window(Size picture, Fit fit);
  void render();
  void save_picture();

  Options options_;
  SDL_Window* window_;
  bool shown_ = false;
  bool text_wanted_ = false;  // the program waited for a key on the text screen
  bool closed_ = false;       // the player closed the window
  uint64_t start_us_;
  bool focused_ = true, hidden_ = false;
  host::AwayClock away_;  // on now_us()
  bool toggled_ = false, view_changed_ = false;
  std::vector<std::pair<Size, Size>> sizes_;  // the window's size for each picture
  Size fitted_for_;                           // the picture the window was last sized for
  std::string message_;                       // in the title until title_until_us_
  uint64_t title_until_us_ = 0;
  bool away_shown_ = false;  // the picture was last drawn as paused
  uint64_t told_ticks_ = 0;  // what ticks() last answered
  uint64_t last_pump_us_ = 0;
  uint64_t frame_us_;           // one display refresh
  uint64_t next_frame_us_ = 0;  // no frame before this
  bool frame_waiting_ = false;  // a frame was put off until next_frame_us_
  bool redraw_ = true;          // the whole window needs the picture again

  // The picture as last drawn, and the runs of rows changed since.
  host::ScreenCopy copy_;
  Size mode_;
  std::vector<std::pair<int, int>> changed_;
  uint32_t colours_[256] = {};  // its colours as pixels of the surface drawn on
  uint32_t colours_format_ = 0;

  // Its place in the window and the sharp scaling to it.
  Size window_size_, taps_mode_;
  Rect place_;
  std::vector<Tap> taps_x_, taps_y_;
  std::vector<uint32_t> scaled_[2];  // scaled source rows, by row parity
  int cached_[2] = {-1, -1};         // which rows they hold
  SDL_Surface* canvas_ = nullptr;    // for windows whose pixels are not four bytes
  bool surface_failed_ = false;      // said once

  uint64_t frames_ = 0;
  Keyboard keyboard_;
  bool captured_ = false;
  bool buttons_down_[2] = {};        // as the machine was told
  int motion_x_ = 0, motion_y_ = 0;  // pointer motion not yet posted
  Point pointed_{-1, -1};            // the picture pixel direct pointing last gave

  // Gamepads: the left stick's direction on each axis (-1, 0, 1) and the south button.
  std::vector<SDL_GameController*> pads_;
  int stick_[2] = {};
  bool pad_left_ = false;
  host::PadTyping typing_;
};

}  // namespace sdlhost
