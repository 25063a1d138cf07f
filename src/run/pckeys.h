// PC set-1 scan codes for the keys of a host's keyboard, shared by the hosts that have one,
// and the numbers of the mouse driver's events.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace host {

// A key of the PC keyboard: its set-1 make code, plus key_e0 for the grey keys that send
// E0h first. Print Screen and Pause send sequences of their own.
using PcKey = uint16_t;
constexpr PcKey key_none = 0;
constexpr PcKey key_e0 = 0x100;
constexpr PcKey key_print = key_e0 | 0x37;
constexpr PcKey key_pause = 0x200 | 0x45;

// A key of the PC keyboard as each host names it.
struct NamedKey {
  PcKey key;
  // Its USB HID usage on the keyboard page: what SDL's scan codes number, and what the
  // page's KeyboardEvent.code names.
  uint8_t usage;
  std::string_view code;    // KeyboardEvent.code; "" for none
  std::string_view script;  // its name in a headless script; "" for none but its character
};
// Every key of the PC keyboard, each once but the ISO key left of Enter, which is
// Backslash's key with a usage of its own.
std::span<const NamedKey> named_keys();
const NamedKey* named_by_code(std::string_view code);      // nullptr if none
const NamedKey* named_by_script(std::string_view script);  // nullptr if none

// The bytes one key event sends, in order.
struct ScanCodes {
  int count = 0;
  uint8_t code[6] = {};
};
ScanCodes make_codes(PcKey key);
ScanCodes break_codes(PcKey key);

// The character keys of the main block: the keys whose layout label decides.
bool is_character_key(PcKey key);
// The key that carries letter (either case) or digit c on the layout the scan-code tables
// assume; key_none for any other character.
PcKey key_labelled(char32_t c);
// A character key by its label when the label is a letter or digit, else by its position.
PcKey labelled_or_placed(PcKey placed, char32_t label);

// The key of the main block that types c on the US layout of the keyboard BIOS (space
// included), and whether it takes Shift; false for a character no such key types.
bool typing_key(char32_t c, PcKey* key, bool* shift);
// The strokes that type c once: the key, inside Shift where it takes Shift; Backspace (8),
// Enter (13) and Escape (27) too. Nothing for another character.
ScanCodes typed_codes(char32_t c);

// The keys held down, each in a slot of the host's own numbering of its keys. A key keeps
// the PC key it went down as until it is let go, so that its release breaks that same key
// even when the layout changed meanwhile, and the held keys can be let go when focus leaves.
class HeldKeys {
 public:
  explicit HeldKeys(int slots) : held_(slots, key_none) {}
  // A press of key in slot, or a typematic repeat (another make) while it is held; Pause
  // does not repeat. Nothing for a slot out of range.
  ScanCodes press(int slot, PcKey key);
  // Nothing for a key whose press was not passed on.
  ScanCodes release(int slot);
  // Breaks for every held key.
  std::vector<uint8_t> release_all();

 private:
  std::vector<PcKey> held_;
};

// A host's position or motion as a mouse event's 16 bits, saturated.
inline int16_t mouse_int16(int v) {
  return int16_t(std::clamp(v, -32768, 32767));
}

}  // namespace host
