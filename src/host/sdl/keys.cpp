#include "host/sdl/keys.h"

namespace sdlhost {

namespace {

// SDL numbers its scan codes by their USB HID usage, as the table of keys does.
static_assert(SDL_SCANCODE_A == 4 && SDL_SCANCODE_RETURN == 40 && SDL_SCANCODE_NONUSHASH == 50 &&
              SDL_SCANCODE_F1 == 58 && SDL_SCANCODE_KP_0 == 98 && SDL_SCANCODE_LCTRL == 224 &&
              SDL_SCANCODE_RGUI == 231);

struct UsageTable {
  PcKey key[SDL_NUM_SCANCODES] = {};
  UsageTable() {
    for (const host::NamedKey& k : host::named_keys()) key[k.usage] = k.key;
  }
};

}  // namespace

PcKey key_at(SDL_Scancode sc) {
  if (sc < 0 || sc >= SDL_NUM_SCANCODES) return key_none;
  static const UsageTable by_usage;
  return by_usage.key[sc];
}

PcKey pc_key(SDL_Scancode sc, SDL_Keycode label) {
  // SDL's key codes of letters and digits are their lower-case characters.
  bool character = (label >= SDLK_a && label <= SDLK_z) || (label >= SDLK_0 && label <= SDLK_9);
  return host::labelled_or_placed(key_at(sc), character ? char32_t(label) : U'\0');
}

ScanCodes Keyboard::press(SDL_Scancode sc, SDL_Keycode label) {
  return held_.press(sc, pc_key(sc, label));
}

ScanCodes Keyboard::release(SDL_Scancode sc) {
  return held_.release(sc);
}

}  // namespace sdlhost
