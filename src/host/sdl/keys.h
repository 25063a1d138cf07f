// The player's keyboard as PC set-1 scan codes: letters and digits by the label of the
// player's layout, every other key by its position.
#pragma once

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <cstdint>
#include <vector>

#include "run/pckeys.h"

namespace sdlhost {

using host::break_codes;
using host::key_e0;
using host::key_none;
using host::key_pause;
using host::key_print;
using host::make_codes;
using host::PcKey;
using host::ScanCodes;

PcKey key_at(SDL_Scancode sc);                     // by position; key_none if unknown
PcKey pc_key(SDL_Scancode sc, SDL_Keycode label);  // letters and digits by label

// The window's held keys (see host::HeldKeys), by SDL's scan code.
class Keyboard {
 public:
  // A press, or a typematic repeat (another make) while the key is held.
  ScanCodes press(SDL_Scancode sc, SDL_Keycode label);
  // Nothing for a key whose press was not passed on.
  ScanCodes release(SDL_Scancode sc);
  // Breaks for every held key.
  std::vector<uint8_t> release_all() { return held_.release_all(); }

 private:
  host::HeldKeys held_{SDL_NUM_SCANCODES};  // by SDL's scan code
};

}  // namespace sdlhost
