/*
 * Checks the path from a browser key event to the scan codes of a PC keyboard. A key's code gives
 * its position, its label may move a letter or digit to another position, and the result becomes
 * make and break codes. Keyboard adds the state between events: what a press made decides what a
 * release, a repeat or release_all sends. The last tests cover which keys the page keeps from the
 * browser, and characters that arrive as text without key events.
 */
#include "host/web/keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "input/input.h"
#include "input/internal.h"

namespace {

using webhost::Keyboard;
using webhost::ScanCodes;

// Takes just the first count codes, so a key that sends nothing compares equal to an empty list.
std::vector<int> bytes(const ScanCodes& s) {
  return {s.code, s.code + s.count};
}

TEST(WebKeys, PlacesByCode) {
  struct Case {
    const char* code;
    std::vector<int> make, brk;
  };
  // A break code is the make code plus 0x80, with an E0 prefix unchanged: 0x1E gives 0x9E, and E0
  // 48 gives E0 C8. PrintScreen releases its two parts in reverse order. Pause carries its own
  // breaks inside the make (1D 45, then 9D C5), so its break list is empty.
  const Case cases[] = {
      {"Escape", {0x01}, {0x81}},
      {"KeyA", {0x1E}, {0x9E}},
      {"Space", {0x39}, {0xB9}},
      {"ShiftRight", {0x36}, {0xB6}},
      {"Numpad8", {0x48}, {0xC8}},
      {"IntlBackslash", {0x56}, {0xD6}},
      {"ArrowUp", {0xE0, 0x48}, {0xE0, 0xC8}},
      {"NumpadEnter", {0xE0, 0x1C}, {0xE0, 0x9C}},
      {"AltRight", {0xE0, 0x38}, {0xE0, 0xB8}},
      {"PrintScreen", {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      {"Pause", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
      {"F13", {}, {}},  // not on the PC keyboard
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    webhost::PcKey key = webhost::key_at(c.code);
    EXPECT_EQ(bytes(host::make_codes(key)), c.make);
    EXPECT_EQ(bytes(host::break_codes(key)), c.brk);
  }
}

// Every key code of the input layer's tables can be typed from a page.
TEST(WebKeys, EveryTableEntryReachable) {
  // clang-format off
  const char* codes[] = {
      "Escape", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8",
      "Digit9", "Digit0", "Minus", "Equal", "Backspace", "Tab", "KeyQ", "KeyW", "KeyE", "KeyR",
      "KeyT", "KeyY", "KeyU", "KeyI", "KeyO", "KeyP", "BracketLeft", "BracketRight", "Enter",
      "ControlLeft", "KeyA", "KeyS", "KeyD", "KeyF", "KeyG", "KeyH", "KeyJ", "KeyK", "KeyL",
      "Semicolon", "Quote", "Backquote", "ShiftLeft", "Backslash", "KeyZ", "KeyX", "KeyC",
      "KeyV", "KeyB", "KeyN", "KeyM", "Comma", "Period", "Slash", "ShiftRight",
      "NumpadMultiply", "AltLeft", "Space", "CapsLock", "F1", "F2", "F3", "F4", "F5", "F6",
      "F7", "F8", "F9", "F10", "NumLock", "ScrollLock", "Numpad7", "Numpad8", "Numpad9",
      "NumpadSubtract", "Numpad4", "Numpad5", "Numpad6", "NumpadAdd", "Numpad1", "Numpad2",
      "Numpad3", "Numpad0", "NumpadDecimal", "IntlBackslash", "F11", "F12", "NumpadEnter",
      "ControlRight", "NumpadDivide", "AltRight", "Home", "ArrowUp", "PageUp", "ArrowLeft",
      "ArrowRight", "End", "ArrowDown", "PageDown", "Insert", "Delete",
  };
  // clang-format on

  std::set<std::vector<int>> makes;
  // Whole sequences are stored, so 48 from Numpad8 and E0 48 from ArrowUp stay separate entries.
  for (const char* code : codes) makes.insert(bytes(host::make_codes(webhost::key_at(code))));
  for (int s = 0; s < 128; ++s) {
    SCOPED_TRACE(s);
    // A zero in both tables means no character or key is expected from that scan code, so no page
    // key has to produce it.
    if (input_normal_keys[s] != 0 || input_shifted_keys[s] != 0) {
      EXPECT_TRUE(makes.count({s}));
    }
    if (input_extended_keys[s] != 0) {
      EXPECT_TRUE(makes.count({0xE0, s}));
    }
  }
}

TEST(WebKeys, LettersAndDigitsFollowTheLabels) {
  struct Case {
    const char *code, *label;
    webhost::PcKey key;
  };
  // The expected values are positions, not characters. ArrowUp is 0x148 here and E0 48 as make
  // codes, while Numpad1 is plain 0x4F: the 0x100 part goes with the E0 prefix.
  const Case cases[] = {
      {"KeyQ", "a", 0x1E},         // the A of a French layout
      {"KeyQ", "A", 0x1E},         // shifted
      {"Semicolon", "m", 0x32},    // its M
      {"KeyM", ",", 0x32},         // its comma: punctuation, by position
      {"Digit1", "&", 0x02},       // its top row: by position
      {"KeyY", "z", 0x2C},         // a German Z
      {"BracketLeft", "0", 0x0B},  // a digit elsewhere
      {"KeyE", "\xC3\xA9", 0x12},  // a letter beyond ASCII: by position
      {"KeyA", "Dead", 0x1E},      // a dead key: by position
      {"ArrowUp", "a", 0x148},     // the others by position, whatever they say
      {"Numpad1", "1", 0x4F},     {"F1", "q", 0x3B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.label);
    EXPECT_EQ(webhost::pc_key(c.code, c.label), c.key);
  }
}

TEST(WebKeys, RepeatsAreNewPressesAndReleasesBreakWhatWasMade) {
  Keyboard kb;
  EXPECT_EQ(bytes(kb.press("KeyQ", "a")), std::vector<int>{0x1E});
  EXPECT_EQ(bytes(kb.press("KeyQ", "a")), std::vector<int>{0x1E});  // typematic
  (void)kb.press("KeyQ", "q");  // the layout changed while it was held
  // The break must match the first make, 0x1E + 0x80 = 0x9E. Following the newer label would
  // release another key and leave 0x1E held down in the program.
  EXPECT_EQ(bytes(kb.release("KeyQ")), std::vector<int>{0x9E});
  EXPECT_EQ(bytes(kb.release("KeyQ")), std::vector<int>{});   // already up
  EXPECT_EQ(bytes(kb.release("Enter")), std::vector<int>{});  // never passed on
  EXPECT_EQ(kb.press("Pause", "Pause").count, 6);
  // Pause has no break codes, so a repeat would look like a second full keystroke; it must stay
  // silent until the key is released.
  EXPECT_EQ(kb.press("Pause", "Pause").count, 0);  // no repeat
  EXPECT_EQ(kb.release("Pause").count, 0);

  (void)kb.press("ShiftLeft", "Shift");
  (void)kb.press("ArrowLeft", "ArrowLeft");
  // Just the two keys still held contribute: AA for the left Shift, E0 CB for the arrow. Comparing
  // as sets leaves open which key is released first.
  std::vector<uint8_t> all = kb.release_all();
  EXPECT_EQ(std::set<int>(all.begin(), all.end()), (std::set<int>{0xAA, 0xE0, 0xCB}));
  EXPECT_TRUE(kb.release_all().empty());
}

TEST(WebKeys, TheBrowserKeepsItsShortcuts) {
  using webhost::keep_from_browser;
  using webhost::key_at;
  // The three flags are Ctrl, Alt and Meta, in that order; true means the page takes the key and
  // the browser does not act on it.
  EXPECT_TRUE(keep_from_browser(key_at("KeyP"), false, false, false));
  EXPECT_TRUE(keep_from_browser(key_at("Space"), false, false, false));  // no scrolling
  EXPECT_TRUE(keep_from_browser(key_at("ArrowDown"), false, false, false));
  EXPECT_TRUE(keep_from_browser(key_at("Backspace"), false, false, false));
  EXPECT_TRUE(keep_from_browser(key_at("Tab"), false, false, false));
  EXPECT_FALSE(keep_from_browser(key_at("KeyR"), true, false, false));       // Ctrl+R reloads
  EXPECT_FALSE(keep_from_browser(key_at("KeyW"), false, false, true));       // Meta+W
  EXPECT_FALSE(keep_from_browser(key_at("ArrowLeft"), false, true, false));  // Alt+Left
  EXPECT_FALSE(keep_from_browser(key_at("F5"), false, false, false));
  EXPECT_FALSE(keep_from_browser(key_at("F11"), false, false, false));
  EXPECT_FALSE(keep_from_browser(key_at("ControlLeft"), false, false, false));
  // F13 has no place on the PC keyboard, so there is nothing to take from the browser.
  EXPECT_FALSE(keep_from_browser(key_at("F13"), false, false, false));
}

}  // namespace

namespace {

// What the page's text field sends for each character typed in it.
TEST(WebKeys, TypedCharactersAreTheKeysAPcNeedsForThem) {
  struct Case {
    char32_t c;
    std::vector<int> codes;
  };
  // Each list is a complete keystroke, releases included, because text brings no later key-up
  // event. For 'T', Shift goes down (2A), the letter goes down and up (14, 94), then Shift comes
  // up (AA).
  const Case cases[] = {
      {'a', {0x1E, 0x9E}},
      {'T', {0x2A, 0x14, 0x94, 0xAA}},  // a capital: Shift with the letter, once
      {'7', {0x08, 0x88}},
      {'/', {0x35, 0xB5}},
      {'?', {0x2A, 0x35, 0xB5, 0xAA}},
      {' ', {0x39, 0xB9}},
      {8, {0x0E, 0x8E}},
      {13, {0x1C, 0x9C}},
      {27, {0x01, 0x81}},
      {U'\u00e9', {}},  // no key of the layout types it
      {'\t', {}},
  };
  for (const Case& c : cases) EXPECT_EQ(bytes(host::typed_codes(c.c)), c.codes) << int(c.c);
}

}  // namespace
