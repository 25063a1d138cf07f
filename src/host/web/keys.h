// The page's keyboard as PC set-1 scan codes: KeyboardEvent.code gives a key's position,
// KeyboardEvent.key its label on the player's layout. Letters and digits follow the label,
// every other key its position.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "run/pckeys.h"

namespace webhost {

using host::PcKey;
using host::ScanCodes;

PcKey key_at(std::string_view code);  // key_none if unknown
PcKey pc_key(std::string_view code, std::string_view label);

// Whether the page keeps a key event from the browser. Keys the game reads are kept;
// function keys and every combination with Control, Alt or Meta stay the browser's own.
bool keep_from_browser(PcKey key, bool ctrl, bool alt, bool meta);

// The page's held keys (see host::HeldKeys), by KeyboardEvent.code.
class Keyboard {
 public:
  Keyboard();
  // A press, or a typematic repeat (another make) while the key is held.
  ScanCodes press(std::string_view code, std::string_view label);
  // Nothing for a key whose press was not passed on.
  ScanCodes release(std::string_view code);
  // Breaks for every held key.
  std::vector<uint8_t> release_all() { return held_.release_all(); }

 private:
  host::HeldKeys held_;  // by the key's place in host::named_keys()
};

}  // namespace webhost
