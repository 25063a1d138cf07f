// The player's keyboard as PC set-1 scan codes: letters and digits by the label of the
// player's layout, every other key by its position.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <vector>

namespace sdlhost {

// A key of the PC keyboard: its set-1 make code, plus key_e0 for the grey keys that send
// E0h first. Print Screen and Pause send sequences of their own.
using PcKey = uint16_t;
constexpr PcKey key_none = 0;
constexpr PcKey key_e0 = 0x100;
constexpr PcKey key_print = key_e0 | 0x37;
constexpr PcKey key_pause = 0x200 | 0x45;

PcKey key_at(SDL_Scancode sc);                     // by position; key_none if unknown
PcKey pc_key(SDL_Scancode sc, SDL_Keycode label);  // letters and digits by label

// The bytes one key event sends, in order.
struct ScanCodes {
  int count = 0;
  uint8_t code[6] = {};
};
ScanCodes make_codes(PcKey key);
ScanCodes break_codes(PcKey key);

// Remembers the PC key each held key made, so that its release breaks that same key even
// when the layout changed meanwhile, and the held keys can be let go when focus leaves.
class Keyboard {
 public:
  // A press, or a typematic repeat (another make) while the key is held.
  ScanCodes press(SDL_Scancode sc, SDL_Keycode label);
  // Nothing for a key whose press was not passed on.
  ScanCodes release(SDL_Scancode sc);
  // Breaks for every held key.
  std::vector<uint8_t> release_all();

 private:
  PcKey held_[SDL_NUM_SCANCODES] = {};
};

}  // namespace sdlhost
