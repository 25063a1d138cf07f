// A virtual gamepad plays the real program in the window host (on the display-less
// driver), recorded as the keys and the button the game took: from the title through the
// menu to QUIT, and through a whole game to the player's name in the high scores, with the
// pad alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/sdl/sdl_host.h"
#include "record/replay.h"
#include "shell/main.h"

namespace {

// What the player waits for before pressing a button.
enum class Sight {
  picture,   // any graphics (the title takes any key)
  play,      // the menu with PLAY highlighted
  quit,      // the menu with QUIT highlighted
  board,     // the board on the screen (a game in play or over)
  no_board,  // the board gone and the program waiting for a key
};

struct Press {
  Sight sight;
  SDL_GameControllerButton button;
};

// Stands between the machine and the window, and at each safe point presses the pad's
// buttons as a player looking at the screen would. Time is its own: a tick passes at each
// safe point, so that a game burns out at once.
class PadPlayer final : public pc::Host {
 public:
  PadPlayer(pc::Host* inner, SDL_Joystick* pad, std::vector<Press> presses)
      : inner_(inner), pad_(pad), presses_(std::move(presses)) {}

  uint64_t ticks() override { return ticks_; }
  uint32_t time_of_day() override { return inner_->time_of_day(); }
  void pump() override {
    inner_->pump();
    play();
  }
  void halt(bool for_key) override {
    waiting_ = for_key;
    pump();
  }
  void delay(unsigned ms) override { ticks_ += ms / 55 + 1; }
  void present() override { inner_->present(); }
  void ended() override {}

  size_t pressed() const { return (next_ + 1) / 2; }  // presses begun

 private:
  static int count(uint8_t colour) {
    pc::Screen s = pc::screen();
    int n = 0;
    for (int y = 0; s.graphics && y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) n += s.pixels[y * s.pitch + x] == colour;
    return n;
  }
  // The menu's button face at (10, y) in its highlighted colour.
  static bool highlighted(int y) {
    pc::Screen s = pc::screen();
    return s.graphics && s.width == 320 && s.pixels[y * s.pitch + 10] == 21;
  }
  bool seen(Sight sight) const {
    switch (sight) {
      case Sight::picture:
        return pc::screen().graphics;
      case Sight::play:
        return highlighted(10);
      case Sight::quit:
        return highlighted(30);
      case Sight::board:
        return count(32) > 5000;  // the board's green
      case Sight::no_board:
        return waiting_ && count(32) == 0;
    }
    return false;
  }
  // Each button pressed once the screen shows what it waits for, and let go a few safe
  // points later; a press waiting on the board again and again until the board goes.
  void play() {
    ++ticks_;
    if (++pumps_ > 200000) pc::dos_exit(99);  // the screen waited for never came
    if (pumps_ <= 3 || next_ >= 2 * presses_.size()) return;
    const Press& p = presses_[next_ / 2];
    bool press = next_ % 2 == 0;
    if (press && !seen(p.sight)) return;
    SDL_JoystickSetVirtualButton(pad_, p.button, press ? SDL_PRESSED : SDL_RELEASED);
    SDL_Delay(2);  // the window looks at its events once a millisecond
    pumps_ = 0;
    waiting_ = false;
    ++next_;
    // Back (M) means nothing while the fire burns: pressed again until the game is over.
    if (!press && p.sight == Sight::board && seen(Sight::board)) next_ -= 2;
  }

  pc::Host* inner_;
  SDL_Joystick* pad_;
  std::vector<Press> presses_;
  size_t next_ = 0;
  int pumps_ = 0;
  uint64_t ticks_ = 0;
  bool waiting_ = false;
};

class Gamepad : public testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The display-less driver's window never has the focus, without which SDL keeps gamepad
    // events back.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    std::string error;
    window_ = sdlhost::SdlHost::open({}, &error);
    ASSERT_TRUE(window_) << error;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index_, 0) << SDL_GetError();
    pad_ = SDL_JoystickOpen(index_);
    ASSERT_TRUE(pad_);
    dir_ = std::filesystem::temp_directory_path() / ("tavo-pad-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    if (pad_) SDL_JoystickClose(pad_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    window_.reset();
    if (!cwd_.empty()) std::filesystem::current_path(cwd_);
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // The program played by the presses; its exit status, the recording in *recording.
  int play(const std::vector<Press>& presses, size_t* pressed, std::string* recording) {
    PadPlayer player(window_.get(), pad_, presses);
    pc::Config config;
    config.keyboard_console = true;
    char name[] = "tavo";
    char* argv[] = {name, nullptr};
    std::ostringstream out;
    int status = host::record_run(config, &player, out, tavo_main, 1, argv);
    *pressed = player.pressed();
    *recording = out.str();
    return status;
  }

  std::unique_ptr<sdlhost::SdlHost> window_;
  SDL_Joystick* pad_ = nullptr;
  int index_ = -1;
  std::filesystem::path dir_, cwd_;
};

TEST_F(Gamepad, AVirtualPadPlaysFromTheTitleThroughTheMenuToQuit) {
  size_t pressed;
  std::string text;
  EXPECT_EQ(play({{Sight::picture, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
                  {Sight::play, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
                  {Sight::quit, SDL_CONTROLLER_BUTTON_A}},
                 &pressed, &text),
            0);
  EXPECT_EQ(pressed, 3u) << "QUIT came from the press of the south button";
  EXPECT_NE(text.find(" ke0 k50"), std::string::npos) << "the d-pad's down arrow";
  EXPECT_NE(text.find(" b02"), std::string::npos) << "the south button's left-button press";
}

// PLAY with the south button; Back (M) once the fire is out; at the prompt Y types: Up to
// B, Right keeps it, Up to A, Down round to 9, B erases it, Up to A, Start enters "BA".
// Then the table, the menu and QUIT.
TEST_F(Gamepad, AVirtualPadPlaysAWholeGameToItsNameInTheHighScores) {
  using B = SDL_GameControllerButton;
  std::vector<Press> presses{{Sight::picture, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
                             {Sight::play, SDL_CONTROLLER_BUTTON_A},
                             {Sight::board, SDL_CONTROLLER_BUTTON_BACK},
                             {Sight::no_board, SDL_CONTROLLER_BUTTON_Y}};
  for (B b : {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_UP,
              SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_CONTROLLER_BUTTON_DPAD_UP,
              SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_B,
              SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_START})
    presses.push_back({Sight::picture, b});
  presses.push_back({Sight::no_board, SDL_CONTROLLER_BUTTON_A});  // the table: back to the menu
  presses.push_back({Sight::play, SDL_CONTROLLER_BUTTON_DPAD_DOWN});
  presses.push_back({Sight::quit, SDL_CONTROLLER_BUTTON_A});
  size_t pressed;
  std::string text;
  int status = play(presses, &pressed, &text);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pressed, presses.size());
  EXPECT_EQ(text.find(" k1c"), text.rfind(" k1c")) << "Enter once, from Start";
  bool found = false;
  for (const auto& e : std::filesystem::directory_iterator(dir_)) {
    std::ifstream in(e.path(), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    found = found || (e.path().extension() == ".SCO" &&
                      bytes.find(std::string("BA        \0", 11)) != std::string::npos);
  }
  EXPECT_TRUE(found) << "the name in a score file";
}

}  // namespace
