#include "host/sdl/keys.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "input/input.h"
#include "input/internal.h"

namespace {

using sdlhost::Keyboard;
using sdlhost::ScanCodes;

std::vector<int> bytes(const ScanCodes& s) {
  return {s.code, s.code + s.count};
}

struct KeyCase {
  SDL_Scancode sc;
  std::vector<int> make, brk;
};

TEST(Keys, MakeAndBreakBytes) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_ESCAPE, {0x01}, {0x81}},
      {SDL_SCANCODE_A, {0x1E}, {0x9E}},
      {SDL_SCANCODE_SPACE, {0x39}, {0xB9}},
      {SDL_SCANCODE_LSHIFT, {0x2A}, {0xAA}},
      {SDL_SCANCODE_RSHIFT, {0x36}, {0xB6}},
      {SDL_SCANCODE_KP_8, {0x48}, {0xC8}},
      {SDL_SCANCODE_KP_MULTIPLY, {0x37}, {0xB7}},
      {SDL_SCANCODE_F10, {0x44}, {0xC4}},
      {SDL_SCANCODE_F11, {0x57}, {0xD7}},
      {SDL_SCANCODE_F12, {0x58}, {0xD8}},
      {SDL_SCANCODE_NONUSBACKSLASH, {0x56}, {0xD6}},
      {SDL_SCANCODE_NONUSHASH, {0x2B}, {0xAB}},
      // Grey keys.
      {SDL_SCANCODE_UP, {0xE0, 0x48}, {0xE0, 0xC8}},
      {SDL_SCANCODE_DELETE, {0xE0, 0x53}, {0xE0, 0xD3}},
      {SDL_SCANCODE_KP_ENTER, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {SDL_SCANCODE_KP_DIVIDE, {0xE0, 0x35}, {0xE0, 0xB5}},
      {SDL_SCANCODE_RCTRL, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {SDL_SCANCODE_RALT, {0xE0, 0x38}, {0xE0, 0xB8}},
      {SDL_SCANCODE_LGUI, {0xE0, 0x5B}, {0xE0, 0xDB}},
      // Sequences of their own; Pause sends nothing on release.
      {SDL_SCANCODE_PRINTSCREEN, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      {SDL_SCANCODE_PAUSE, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
      // Keys the PC keyboard lacks send nothing.
      {SDL_SCANCODE_F13, {}, {}},
      {SDL_SCANCODE_UNKNOWN, {}, {}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.sc));
    sdlhost::PcKey key = sdlhost::key_at(c.sc);
    EXPECT_EQ(bytes(sdlhost::make_codes(key)), c.make);
    EXPECT_EQ(bytes(sdlhost::break_codes(key)), c.brk);
  }
}

// Every key code of the input layer's three tables can be typed.
TEST(Keys, EveryTableEntryReachable) {
  std::set<std::vector<int>> makes;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    ScanCodes s = sdlhost::make_codes(sdlhost::key_at(static_cast<SDL_Scancode>(sc)));
    if (s.count > 0) makes.insert(bytes(s));
  }
  for (int s = 0; s < 128; ++s) {
    SCOPED_TRACE(s);
    if (input_normal_keys[s] != 0 || input_shifted_keys[s] != 0) {
      EXPECT_TRUE(makes.count({s}));
    }
    if (input_extended_keys[s] != 0) {
      EXPECT_TRUE(makes.count({0xE0, s}));
    }
  }
  EXPECT_TRUE(makes.count({0x2A}) && makes.count({0x36}));  // both shifts
}

TEST(Keys, LettersAndDigitsFollowTheLayoutsLabels) {
  struct LabelCase {
    SDL_Scancode sc;
    SDL_Keycode label;
    sdlhost::PcKey key;
  };
  const LabelCase cases[] = {
      {SDL_SCANCODE_Q, SDLK_a, 0x1E},          // the A of a French layout
      {SDL_SCANCODE_SEMICOLON, SDLK_m, 0x32},  // its M
      {SDL_SCANCODE_M, SDLK_COMMA, 0x32},      // its comma: a punctuation key, by position
      {SDL_SCANCODE_1, SDLK_AMPERSAND, 0x02},  // its top row: by position
      {SDL_SCANCODE_Y, SDLK_z, 0x2C},          // a German Z
      {SDL_SCANCODE_S, SDLK_o, 0x18},          // a Dvorak O
      {SDL_SCANCODE_LEFTBRACKET, SDLK_0, 0x0B},
      {SDL_SCANCODE_UP, SDLK_a, sdlhost::key_e0 | 0x48},  // the others by position
      {SDL_SCANCODE_KP_1, SDLK_1, 0x4F},
      {SDL_SCANCODE_F1, SDLK_q, 0x3B},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.sc));
    EXPECT_EQ(sdlhost::pc_key(c.sc, c.label), c.key);
  }
  // On the layout the tables assume, labels and positions agree.
  for (int i = 0; i < 26; ++i) {
    auto sc = static_cast<SDL_Scancode>(SDL_SCANCODE_A + i);
    EXPECT_EQ(sdlhost::pc_key(sc, SDLK_a + i), sdlhost::key_at(sc)) << char('a' + i);
  }
  for (int i = 0; i < 10; ++i) {
    auto sc = static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i);
    EXPECT_EQ(sdlhost::pc_key(sc, i == 9 ? SDLK_0 : SDLK_1 + i), sdlhost::key_at(sc)) << i;
  }
}

TEST(Keys, RepeatsAreNewPressesAndReleasesBreakWhatWasMade) {
  Keyboard kb;
  EXPECT_EQ(bytes(kb.press(SDL_SCANCODE_Q, SDLK_a)), std::vector<int>{0x1E});
  EXPECT_EQ(bytes(kb.press(SDL_SCANCODE_Q, SDLK_a)), std::vector<int>{0x1E});  // typematic
  // The layout changed while the key was held: it still breaks the key it made.
  (void)kb.press(SDL_SCANCODE_Q, SDLK_q);
  EXPECT_EQ(bytes(kb.release(SDL_SCANCODE_Q)), std::vector<int>{0x9E});
  EXPECT_EQ(bytes(kb.release(SDL_SCANCODE_Q)), std::vector<int>{});  // already up

  // A release whose press was never passed on sends nothing.
  EXPECT_EQ(bytes(kb.release(SDL_SCANCODE_RETURN)), std::vector<int>{});

  // Pause sends its sequence once however long it is held.
  EXPECT_EQ(kb.press(SDL_SCANCODE_PAUSE, SDLK_PAUSE).count, 6);
  EXPECT_EQ(kb.press(SDL_SCANCODE_PAUSE, SDLK_PAUSE).count, 0);
  EXPECT_EQ(kb.release(SDL_SCANCODE_PAUSE).count, 0);
  EXPECT_EQ(kb.press(SDL_SCANCODE_PAUSE, SDLK_PAUSE).count, 6);
}

TEST(Keys, ReleaseAllBreaksEveryHeldKeyOnce) {
  Keyboard kb;
  (void)kb.press(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT);
  (void)kb.press(SDL_SCANCODE_UP, SDLK_UP);
  (void)kb.press(SDL_SCANCODE_A, SDLK_a);
  (void)kb.release(SDL_SCANCODE_A);
  EXPECT_EQ(kb.release_all(), (std::vector<uint8_t>{0xE0, 0xC8, 0xAA}));  // by SDL scancode
  EXPECT_TRUE(kb.release_all().empty());
}

}  // namespace
