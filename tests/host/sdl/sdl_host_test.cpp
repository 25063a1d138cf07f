// The window host on SDL's display-less driver: the picture is read back from the
// window's surface, input goes through the emulated PC to handlers installed here.
#include "host/sdl/sdl_host.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/sdl/png_file.h"
#include "run/png.h"

namespace {

std::vector<int> scan_codes;
void record_scan_code(pc::Regs& r) {
  if ((r.ax >> 8) == 0x4F) scan_codes.push_back(r.ax & 0xFF);
  r.carry = false;
}

std::vector<uint16_t> mouse_events;
void record_mouse_event(uint16_t mask) {
  mouse_events.push_back(mask);
}

void set_dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  pc::outp(0x3C8, index);
  pc::outp(0x3C9, r);
  pc::outp(0x3C9, g);
  pc::outp(0x3C9, b);
}

class SdlHostTest : public testing::Test {
 protected:
  void SetUp() override { open({}); }
  void TearDown() override { close(); }

  void open(sdlhost::Options options) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    host_ = sdlhost::SdlHost::open(options, &error);
    ASSERT_TRUE(host_) << error;
    pc::Config config;
    config.keyboard_console = true;  // as the program runs the window
    pc::boot(config, host_.get());
    bios_int15_ = pc::dos_get_vector(0x15);
    scan_codes.clear();
    mouse_events.clear();
    pc::dos_set_vector(0x15, record_scan_code);
    uint16_t old_mask;
    pc::MouseHandler old_handler;
    pc::mouse_swap_handler(0x1F, record_mouse_event, &old_mask, &old_handler);
  }
  void close() {
    if (!host_) return;
    pc::teardown();
    host_.reset();
  }

  // Mode 13h: the left half colour 1, the right half colour 2, row 100 colour 3.
  void draw_halves() {
    pc::bios_set_mode(0x13);
    uint8_t* screen = pc::real_ptr(0xA000, 0);
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) screen[y * 320 + x] = y == 100 ? 3 : x < 160 ? 1 : 2;
    }
    set_dac(1, 63, 0, 0);
    set_dac(2, 0, 32, 1);
    set_dac(3, 63, 63, 63);
  }

  // A pixel of the window as last presented.
  uint32_t pixel(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(host_->window());
    EXPECT_EQ(s->format->BytesPerPixel, 4);
    uint32_t p =
        *reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch + 4 * x);
    uint8_t r, g, b;
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | g << 8 | b;
  }

  bool hidden() { return SDL_GetWindowFlags(host_->window()) & SDL_WINDOW_HIDDEN; }

  void push_key(SDL_Scancode sc, SDL_Keycode sym, bool down, uint16_t mod = 0,
                bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  void push_button(uint8_t button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
  }
  void push_motion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    SDL_PushEvent(&e);
  }
  void push_window_event(uint8_t event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  }
  // Lets the machine take what was pushed: a halt ends at the first input.
  void deliver() { pc::halt(); }

  // Waits out the display refresh so that the next present() may draw.
  void next_refresh() { SDL_Delay(25); }

  std::unique_ptr<sdlhost::SdlHost> host_;
  pc::IntVector bios_int15_ = nullptr;
};

TEST_F(SdlHostTest, ShowsTheModeThroughTheDacAtFourToThree) {
  draw_halves();
  pc::safe_point();
  int w, h;
  SDL_GetWindowSize(host_->window(), &w, &h);
  // The display-less desktop is 1024x768: three times 320x240 fits.
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 720);
  EXPECT_EQ(host_->place(), (sdlhost::Rect{0, 0, 960, 720}));
  EXPECT_EQ(pixel(10, 10), 0xFF0000u);
  EXPECT_EQ(pixel(950, 710), 0x0082 * 0x100u + 0x04u);  // 6-bit 32 and 1 widen to 130 and 4
  // Tall pixels: mode row 100 covers window rows 360 to 363 of 3.6 rows a pixel.
  EXPECT_EQ(pixel(100, 361), 0xFFFFFFu);
  EXPECT_EQ(pixel(100, 356), 0xFF0000u);
  EXPECT_EQ(pixel(100, 367), 0xFF0000u);
}

TEST_F(SdlHostTest, LetterboxesAResizedWindow) {
  close();
  sdlhost::Options options;
  options.scaling = host::Scaling::fill;
  open(options);
  draw_halves();
  pc::safe_point();
  SDL_SetWindowSize(host_->window(), 1200, 600);
  next_refresh();
  pc::halt();  // takes the resize and redraws
  EXPECT_EQ(host_->place(), (sdlhost::Rect{200, 0, 800, 600}));
  EXPECT_EQ(pixel(100, 200), 0x000000u);   // bar
  EXPECT_EQ(pixel(1100, 200), 0x000000u);  // bar
  EXPECT_EQ(pixel(210, 200), 0xFF0000u);
  EXPECT_EQ(pixel(990, 200), 0x008204u);
  EXPECT_EQ(pixel(600, 301), 0xFFFFFFu);  // row 100 at three window rows a pixel
}

TEST_F(SdlHostTest, PresentsOnlyChangesAndAtMostOncePerRefresh) {
  draw_halves();
  pc::safe_point();
  next_refresh();
  pc::halt();  // the window's own events after it was shown may ask for a redraw
  uint64_t frames = host_->frames();
  ASSERT_GE(frames, 1u);

  next_refresh();
  pc::safe_point();
  EXPECT_EQ(host_->frames(), frames) << "nothing changed";

  set_dac(1, 63, 0, 0);  // a DAC write that changes no colour
  next_refresh();
  pc::safe_point();
  EXPECT_EQ(host_->frames(), frames);

  pc::real_ptr(0xA000, 0)[0] = 2;
  next_refresh();  // the screen is looked at once a refresh, also when nothing changed
  pc::safe_point();
  EXPECT_EQ(host_->frames(), frames + 1) << "a changed pixel";
  EXPECT_EQ(pixel(0, 0), 0x008204u);

  set_dac(1, 0, 0, 63);
  pc::safe_point();
  EXPECT_EQ(host_->frames(), frames + 1) << "within one refresh of the last frame";
  host_->delay(30);  // the put-off frame is drawn while waiting
  EXPECT_EQ(host_->frames(), frames + 2);
  EXPECT_EQ(pixel(10, 10), 0x0000FFu);
}

// Text that nothing waits on does not open the window; graphics do, and from then on the
// window shows the text screen whenever the adapter is in text mode.
TEST_F(SdlHostTest, WindowOpensForGraphicsThenShowsTheTextScreenToo) {
  pc::dos_write("Checking\n");
  pc::safe_point();
  EXPECT_TRUE(hidden()) << "text mode after boot";
  draw_halves();
  pc::safe_point();
  EXPECT_FALSE(hidden());
  pc::bios_set_mode(0x03);
  pc::dos_write("EEE");
  next_refresh();
  pc::safe_point();
  EXPECT_FALSE(hidden());
  // Resized for the text screen: 640 x 350 at 4:3, once, fits the desktop of 1024 x 768.
  EXPECT_EQ(host_->place(), (sdlhost::Rect{0, 0, 640, 480}));
  // The first E, in text row 1 from column 1, at 1 x 1.37 window pixels.
  EXPECT_EQ(pixel(3, 4), 0x000000u) << "inside the E";
  EXPECT_EQ(pixel(3, 7), 0xAAAAAAu) << "its middle bar, text row 5";
  EXPECT_EQ(pixel(3, 14), 0xAAAAAAu) << "its bottom bar, text row 10";
}

// The window opens when the program waits for a key on the text screen, and the console
// reads the window's keys through the BIOS.
TEST_F(SdlHostTest, ConsoleInputComesFromTheWindowsKeys) {
  pc::dos_set_vector(0x15, bios_int15_);
  pc::dos_write("Enter mode number to use: ");
  push_key(SDL_SCANCODE_2, SDLK_2, true);
  push_key(SDL_SCANCODE_2, SDLK_2, false);
  push_key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, true);
  char line[10];
  EXPECT_EQ(pc::dos_read_line(line, 9), 1);
  EXPECT_STREQ(line, "2");
  EXPECT_FALSE(hidden());
  int w, h;
  SDL_GetWindowSize(host_->window(), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

// The wait for a key after a message is shown under a real window; here only what ends it
// at once.
TEST_F(SdlHostTest, EndedWaitsOnlyForAMessageOnTheTextScreen) {
  host_->ended();  // a blank text screen
  EXPECT_TRUE(hidden());
  pc::dos_write("\nERROR: something\n");
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  host_->ended();  // shows it, and the window's close ends the wait
  EXPECT_FALSE(hidden());
}

TEST_F(SdlHostTest, ScaleAndFullscreenOptions) {
  close();
  sdlhost::Options options;
  options.scale = 2;
  open(options);
  draw_halves();
  pc::safe_point();
  int w, h;
  SDL_GetWindowSize(host_->window(), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_FALSE(SDL_GetWindowFlags(host_->window()) & SDL_WINDOW_FULLSCREEN);

  close();
  options = {};
  options.fullscreen = true;
  open(options);
  draw_halves();
  pc::safe_point();
  EXPECT_TRUE(SDL_GetWindowFlags(host_->window()) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(SdlHostTest, KeysReachTheKeyboardInterceptAsScanCodes) {
  push_key(SDL_SCANCODE_UP, SDLK_UP, true);
  push_key(SDL_SCANCODE_UP, SDLK_UP, true, 0, true);  // typematic repeat
  push_key(SDL_SCANCODE_UP, SDLK_UP, false);
  push_key(SDL_SCANCODE_Q, SDLK_a, true);  // a layout with A where Q is
  deliver();
  EXPECT_EQ(scan_codes, (std::vector<int>{0xE0, 0x48, 0xE0, 0x48, 0xE0, 0xC8, 0x1E}));
}

TEST_F(SdlHostTest, HostShortcutsNeverReachTheGame) {
  draw_halves();
  pc::safe_point();
  push_key(SDL_SCANCODE_LALT, SDLK_LALT, true, KMOD_LALT);
  push_key(SDL_SCANCODE_RETURN, SDLK_RETURN, true, KMOD_LALT);
  push_key(SDL_SCANCODE_RETURN, SDLK_RETURN, false, KMOD_LALT);
  push_key(SDL_SCANCODE_LALT, SDLK_LALT, false);
  deliver();
  EXPECT_EQ(scan_codes, (std::vector<int>{0x38, 0xB8}));
  EXPECT_TRUE(SDL_GetWindowFlags(host_->window()) & SDL_WINDOW_FULLSCREEN);

  scan_codes.clear();
  push_key(SDL_SCANCODE_RETURN, SDLK_RETURN, true, KMOD_RALT);
  push_key(SDL_SCANCODE_RETURN, SDLK_RETURN, false);
  deliver();
  EXPECT_FALSE(SDL_GetWindowFlags(host_->window()) & SDL_WINDOW_FULLSCREEN) << "toggled back";
  sdlhost::Kept kept = host_->kept();  // what the settings keep of it
  EXPECT_TRUE(kept.fullscreen_toggled);
  EXPECT_FALSE(kept.fullscreen);
  EXPECT_EQ(kept.picture, (sdlhost::Size{320, 200}));
  EXPECT_GT(kept.place.w, 0) << "a window place to keep";

  push_button(SDL_BUTTON_LEFT, true);
  push_key(SDL_SCANCODE_F10, SDLK_F10, true, KMOD_LCTRL);
  push_key(SDL_SCANCODE_F10, SDLK_F10, false, KMOD_LCTRL);
  deliver();
  EXPECT_FALSE(host_->captured()) << "Ctrl+F10 lets the pointer go";
  EXPECT_TRUE(scan_codes.empty());
}

TEST_F(SdlHostTest, PrintScreenSavesAPictureAndSendsItsScanCodes) {
  auto dir = std::filesystem::temp_directory_path() / ("tavo-sdl-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  { std::ofstream(dir / "tavo0001.png") << "taken"; }  // an earlier picture stays
  draw_halves();
  pc::safe_point();
  push_key(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, true);
  push_key(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, true, 0, true);  // no second picture
  push_key(SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, false);
  deliver();
  std::filesystem::current_path(cwd);

  EXPECT_EQ(scan_codes, (std::vector<int>{0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0x2A, 0xE0, 0x37, 0xE0,
                                          0xB7, 0xE0, 0xAA}));
  std::ifstream old(dir / "tavo0001.png");
  std::string kept;
  old >> kept;
  EXPECT_EQ(kept, "taken");
  int w = 0, h = 0;
  ASSERT_TRUE(test::png_size(dir / "tavo0002.png", &w, &h)) << "saved under the next free name";
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  EXPECT_FALSE(std::filesystem::exists(dir / "tavo0003.png"));
  std::filesystem::remove_all(dir);
}

TEST_F(SdlHostTest, TheCapturingClickIsNotPassedOn) {
  draw_halves();
  pc::safe_point();
  push_motion(5, 5);  // not captured yet: no mickeys
  push_button(SDL_BUTTON_LEFT, true);
  push_button(SDL_BUTTON_LEFT, false);
  deliver();
  EXPECT_TRUE(host_->captured());
  EXPECT_TRUE(mouse_events.empty());

  push_motion(7, -3);
  push_motion(5, 1);
  push_button(SDL_BUTTON_RIGHT, true);
  push_motion(-2, 0);
  push_button(SDL_BUTTON_RIGHT, false);
  push_button(SDL_BUTTON_MIDDLE, true);
  deliver();
  // Motion before a button is posted before it, one mickey per window pixel.
  EXPECT_EQ(mouse_events, (std::vector<uint16_t>{0x01, 0x08, 0x01, 0x10}));
  int16_t dx, dy;
  pc::mouse_motion(&dx, &dy);
  EXPECT_EQ(dx, 10);
  EXPECT_EQ(dy, -2);
}

std::vector<std::vector<int>> placed;  // the events of direct pointing: mask, x, y
void record_placed(uint16_t mask) {
  uint16_t buttons;
  int16_t x, y;
  pc::mouse_position(&buttons, &x, &y);
  placed.push_back({mask, x, y});
}

// With direct pointing the window never takes the pointer: the picture pixel under it
// goes to the driver at each move onto another pixel and with each button.
TEST_F(SdlHostTest, PointingDirectlyPlacesTheCursorOnThePicturePixel) {
  close();
  sdlhost::Options options;
  options.direct_pointer = true;
  open(options);
  pc::mouse_swap_handler(0x1F | pc::mouse_placed, record_placed, nullptr, nullptr);
  placed.clear();
  draw_halves();
  pc::safe_point();
  const sdlhost::Rect place = host_->place();
  ASSERT_GT(place.w, 0);
  auto push_at = [&](int type, int px, int py, uint8_t button = 0) {
    SDL_Event e{};
    e.type = uint32_t(type);
    const int x = place.x + (2 * px + 1) * place.w / 640,
              y = place.y + (2 * py + 1) * place.h / 400;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.button = button;
      e.button.x = x;
      e.button.y = y;
    }
    SDL_PushEvent(&e);
  };
  push_at(SDL_MOUSEMOTION, 10, 20);
  push_at(SDL_MOUSEMOTION, 10, 20);  // the same pixel again: nothing
  push_at(SDL_MOUSEBUTTONDOWN, 160, 100, SDL_BUTTON_LEFT);
  SDL_Event drag{};
  drag.type = SDL_MOUSEMOTION;
  drag.motion.state = SDL_BUTTON_LMASK;  // a move with a button down is no hover
  SDL_PushEvent(&drag);
  push_at(SDL_MOUSEBUTTONUP, 160, 100, SDL_BUTTON_LEFT);
  push_at(SDL_MOUSEBUTTONDOWN, 319, 199, SDL_BUTTON_RIGHT);
  deliver();
  EXPECT_FALSE(host_->captured());
  EXPECT_EQ(placed, (std::vector<std::vector<int>>{
                        {0x80, 10, 20}, {0x82, 160, 100}, {0x84, 160, 100}, {0x88, 319, 199}}));
}

TEST_F(SdlHostTest, LosingFocusLetsGoOfPointerButtonsAndKeys) {
  draw_halves();
  pc::safe_point();
  push_button(SDL_BUTTON_LEFT, true);  // captures
  push_button(SDL_BUTTON_LEFT, false);
  push_button(SDL_BUTTON_LEFT, true);
  push_key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true);
  deliver();
  ASSERT_EQ(mouse_events, (std::vector<uint16_t>{0x02}));
  ASSERT_EQ(scan_codes, (std::vector<int>{0x2A}));

  push_window_event(SDL_WINDOWEVENT_FOCUS_LOST);
  push_button(SDL_BUTTON_LEFT, false);  // arrives after the pointer was let go
  push_key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
  deliver();
  EXPECT_FALSE(host_->captured());
  EXPECT_EQ(mouse_events, (std::vector<uint16_t>{0x02, 0x04}));
  EXPECT_EQ(scan_codes, (std::vector<int>{0x2A, 0xAA}));
}

TEST_F(SdlHostTest, ClosingTheWindowEndsTheProgramWithStatusZero) {
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  try {
    pc::halt();
    FAIL() << "the program went on";
  } catch (const pc::Exit& exit) {
    EXPECT_EQ(exit.code, 0);
  }
}

TEST_F(SdlHostTest, HaltSleepsUntilTheNextTick) {
  uint64_t before = host_->ticks();
  host_->halt(false);
  EXPECT_GE(host_->ticks(), before + 1);
  host_->delay(120);  // two ticks and more
  EXPECT_GE(host_->ticks(), before + 3);
}

// Away, the machine stands still: no tick falls due, and on return the time goes on from
// where it stopped. The return comes from another thread, as the desktop's would.
TEST_F(SdlHostTest, AwayTheClockStandsStillAndTheAbsenceIsNeverDelivered) {
  struct Case {
    SDL_WindowEventID leave, come_back;
    bool pause;
  };
  const Case cases[] = {
      {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, true},
      {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, true},
      {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN, true},
      {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.leave) << (c.pause ? "" : ", without pausing"));
    close();
    sdlhost::Options options;
    options.pause_when_away = c.pause;
    open(options);
    draw_halves();
    pc::safe_point();
    push_window_event(c.leave);
    SDL_Delay(2);
    pc::safe_point();
    EXPECT_EQ(host_->away(), c.pause);
    // Away, the title says so and the picture is dimmed under the word, drawn by the window
    // alone: the DAC and the picture taken keep the game's colours.
    auto title = [&] { return std::string(SDL_GetWindowTitle(host_->window())); };
    host_->present_now();
    EXPECT_EQ(title(), c.pause ? "TAVO! - paused" : "TAVO!");
    EXPECT_EQ(pixel(10, 10), c.pause ? 0x660000u : 0xFF0000u);
    host::Picture taken;
    host::take_picture(&taken);
    EXPECT_EQ(taken.rgb[0], 255);
    static uint8_t come_back;
    come_back = c.come_back;
    SDL_AddTimer(
        400,
        [](Uint32, void*) -> Uint32 {
          SDL_Event e{};
          e.type = SDL_WINDOWEVENT;
          e.window.event = come_back;
          SDL_PushEvent(&e);
          return 0;
        },
        nullptr);
    uint64_t before = host_->ticks();
    auto start = std::chrono::steady_clock::now();
    host_->delay(200);  // ends only after the return: the delay is in the game's time
    uint64_t after = host_->ticks();
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(host_->away());
    host_->present_now();
    EXPECT_EQ(title(), "TAVO!");
    EXPECT_EQ(pixel(10, 10), 0xFF0000u);
    if (c.pause) {
      EXPECT_GE(waited, std::chrono::milliseconds(400));
      EXPECT_LE(after - before, 5u) << "200 ms of delays are under four ticks, 400 ms away seven";
    } else {
      EXPECT_GE(after - before, 3u);
    }
  }
}

// The d-pad and the left stick are the arrow keys, south the left button, east Escape,
// Start P and Back M, Y typing; a pad plugged in while the window runs counts too.
TEST_F(SdlHostTest, AGamepadActsAsArrowKeysTheLeftButtonAndKeys) {
  // A window of the display-less driver never has the focus, without which SDL keeps
  // gamepad events back.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  draw_halves();
  pc::safe_point();
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = "test pad";
  int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_TRUE(pad) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(index));
  next_refresh();
  pc::safe_point();  // the window opens the pad it was told of

  auto press = [&](SDL_GameControllerButton b) {
    SDL_JoystickSetVirtualButton(pad, b, SDL_PRESSED);
    next_refresh();
    deliver();
    SDL_JoystickSetVirtualButton(pad, b, SDL_RELEASED);
    next_refresh();
    deliver();
  };
  struct Case {
    SDL_GameControllerButton button;
    std::vector<int> codes;
    std::vector<uint16_t> mouse;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {0xE0, 0x48, 0xE0, 0xC8}, {}},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {0xE0, 0x50, 0xE0, 0xD0}, {}},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {0xE0, 0x4B, 0xE0, 0xCB}, {}},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {0xE0, 0x4D, 0xE0, 0xCD}, {}},
      {SDL_CONTROLLER_BUTTON_A, {}, {0x02, 0x04}},
      {SDL_CONTROLLER_BUTTON_B, {0x01, 0x81}, {}},
      {SDL_CONTROLLER_BUTTON_START, {0x19, 0x99}, {}},
      {SDL_CONTROLLER_BUTTON_BACK, {0x32, 0xB2}, {}},
      {SDL_CONTROLLER_BUTTON_Y, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
    scan_codes.clear();
    mouse_events.clear();
    press(c.button);
    EXPECT_EQ(scan_codes, c.codes);
    EXPECT_EQ(mouse_events, c.mouse);
  }
  // Y, the last, turned typing on (what typing sends is the pad typing's), and turns it off.
  EXPECT_EQ(std::string(SDL_GetWindowTitle(host_->window())), "TAVO! - typing");
  press(SDL_CONTROLLER_BUTTON_Y);
  EXPECT_EQ(std::string(SDL_GetWindowTitle(host_->window())), "TAVO!");

  // The stick: past the middle a press, back near the centre its release, nothing between.
  scan_codes.clear();
  for (int16_t v : {20000, 12000, 32767, 4000, -20000, 0}) {
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, v);
    next_refresh();
    pc::safe_point();
  }
  EXPECT_EQ(scan_codes, (std::vector<int>{0xE0, 0x50, 0xE0, 0xD0, 0xE0, 0x48, 0xE0, 0xC8}));

  // Unplugged while held: what it held is let go.
  scan_codes.clear();
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT, SDL_PRESSED);
  next_refresh();
  pc::safe_point();
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
  next_refresh();
  pc::safe_point();
  EXPECT_EQ(scan_codes, (std::vector<int>{0xE0, 0x4B, 0xE0, 0xCB}));
}

// The views colour what the window shows and, when asked, the snapshots, never the DAC;
// Ctrl+Shift+V goes through them and says which in the title, Ctrl+Shift+S takes a
// snapshot as Print Screen does and says so in the title.
TEST_F(SdlHostTest, ViewsColourTheWindowAndTheSnapshotsOnly) {
  auto dir = std::filesystem::temp_directory_path() / ("tavo-views-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  for (int v = 0; v < host::view_count; ++v) {
    host::View view = host::View(v);
    SCOPED_TRACE(host::view_name(view));
    close();
    sdlhost::Options options;
    options.view = view;
    options.view_snapshots = true;
    open(options);
    draw_halves();
    pc::safe_point();
    const uint8_t red[3] = {255, 0, 0};
    uint8_t shown[3];
    host::apply_view(view, red, shown, 1);
    EXPECT_EQ(pixel(10, 10), uint32_t(shown[0] << 16 | shown[1] << 8 | shown[2]));
    pc::outp(0x3C7, 1);
    EXPECT_EQ(pc::inp(0x3C9), 63) << "the DAC keeps the game's colour";

    push_key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, true, KMOD_LCTRL);
    push_key(SDL_SCANCODE_S, SDLK_s, true, KMOD_LCTRL | KMOD_LSHIFT);
    push_key(SDL_SCANCODE_S, SDLK_s, false, KMOD_LCTRL | KMOD_LSHIFT);
    deliver();
    EXPECT_EQ(scan_codes, (std::vector<int>{0x1D})) << "the S never reaches the game";
    std::string name = "tavo000" + std::to_string(v + 1) + ".png";
    EXPECT_EQ(std::string(SDL_GetWindowTitle(host_->window())), "TAVO! - picture saved as " + name);
    host::Picture picture;
    std::string error;
    ASSERT_TRUE(host::read_png(name, &picture, &error)) << error;
    EXPECT_EQ(picture.width, 320);
    EXPECT_TRUE(std::equal(shown, shown + 3, picture.rgb.begin())) << "the snapshot in the view";
  }
  // From the last view the key goes round to the first.
  push_key(SDL_SCANCODE_V, SDLK_v, true, KMOD_LCTRL | KMOD_LSHIFT);
  deliver();
  next_refresh();
  pc::safe_point();
  EXPECT_EQ(pixel(10, 10), 0xFF0000u);
  EXPECT_EQ(std::string(SDL_GetWindowTitle(host_->window())), "TAVO! - colours: normal");
  EXPECT_EQ(host_->kept().view, host::View::normal);
  EXPECT_TRUE(host_->kept().view_changed);
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
}

// A part of the title stays for the whole run, before the messages that come and go.
TEST_F(SdlHostTest, TitlePartStaysBeforeMessages) {
  close();
  sdlhost::Options options;
  options.title_part = "Board of the day 2026-12-26";
  open(options);
  EXPECT_EQ(std::string(SDL_GetWindowTitle(host_->window())),
            "TAVO! - Board of the day 2026-12-26");
  push_key(SDL_SCANCODE_V, SDLK_v, true, KMOD_LCTRL | KMOD_LSHIFT);
  deliver();
  EXPECT_EQ(std::string(SDL_GetWindowTitle(host_->window())),
            "TAVO! - Board of the day 2026-12-26 - colours: protanopia");
}

}  // namespace
