// A virtual gamepad plays the real program in the window host (on the display-less
// driver): from the title through the menu to QUIT, with the d-pad and the south button
// only, recorded as the keys and the button the game took.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "host/sdl/sdl_host.h"
#include "record/replay.h"
#include "shell/main.h"

namespace {

// Stands between the machine and the window, and at each safe point presses the pad's
// buttons as a player looking at the screen would.
class PadPlayer final : public pc::Host {
 public:
  PadPlayer(pc::Host* inner, SDL_Joystick* pad) : inner_(inner), pad_(pad) {}

  uint64_t ticks() override { return inner_->ticks(); }
  uint32_t time_of_day() override { return inner_->time_of_day(); }
  void pump() override {
    inner_->pump();
    play();
  }
  void halt(bool for_key) override { inner_->halt(for_key); }
  void delay(unsigned ms) override { inner_->delay(ms); }
  void present() override { inner_->present(); }
  void ended() override {}

  int step() const { return step_; }

 private:
  // The menu's button face at (10, y) in its highlighted colour.
  static bool highlighted(int y) {
    pc::Screen s = pc::screen();
    return s.graphics && s.width == 320 && s.pixels[y * s.pitch + 10] == 21;
  }
  // Each button pressed once the screen shows what the step waits for, and let go a few
  // safe points later.
  void play() {
    struct Step {
      int highlight_y;  // the highlight there; 0: any picture (the title takes any key)
      SDL_GameControllerButton button;
    };
    static const Step steps[] = {{0, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
                                 {10, SDL_CONTROLLER_BUTTON_DPAD_DOWN},  // PLAY: down to QUIT
                                 {30, SDL_CONTROLLER_BUTTON_A}};         // QUIT: the click
    if (++pumps_ > 400) pc::dos_exit(99);  // the step's screen never came: the run gives up
    if (pumps_ <= 3 || step_ >= 6) return;
    const Step& s = steps[step_ / 2];
    bool press = step_ % 2 == 0;
    if (press && !(s.highlight_y ? highlighted(s.highlight_y) : pc::screen().graphics)) return;
    SDL_JoystickSetVirtualButton(pad_, s.button, press ? SDL_PRESSED : SDL_RELEASED);
    pumps_ = 0;
    ++step_;
  }

  pc::Host* inner_;
  SDL_Joystick* pad_;
  int step_ = 0, pumps_ = 0;
};

TEST(Gamepad, AVirtualPadPlaysFromTheTitleThroughTheMenuToQuit) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  // The display-less driver's window never has the focus, without which SDL keeps gamepad
  // events back.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  std::string error;
  auto window = sdlhost::SdlHost::open({}, &error);
  ASSERT_TRUE(window) << error;
  SDL_VirtualJoystickDesc desc{};
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  int index = SDL_JoystickAttachVirtualEx(&desc);
  ASSERT_GE(index, 0) << SDL_GetError();
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_TRUE(pad);

  PadPlayer player(window.get(), pad);
  pc::Config config;
  config.keyboard_console = true;
  char name[] = "tavo";
  char* argv[] = {name, nullptr};
  std::ostringstream recording;
  int status = host::record_run(config, &player, recording, tavo_main, 1, argv);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(player.step(), 5) << "QUIT came from the press of the south button";
  std::string text = recording.str();
  EXPECT_NE(text.find(" ke0 k50"), std::string::npos) << "the d-pad's down arrow";
  EXPECT_NE(text.find(" b02"), std::string::npos) << "the south button's left-button press";
  SDL_JoystickClose(pad);
  SDL_JoystickDetachVirtual(index);
}

}  // namespace
