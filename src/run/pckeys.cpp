#include "run/pckeys.h"

#include <initializer_list>

#include "pc/pc.h"

namespace host {

namespace {
void add(ScanCodes& s, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) s.code[s.count++] = b;
}
}  // namespace

ScanCodes make_codes(PcKey key) {
  ScanCodes s;
  if (key == key_pause) {
    add(s, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
  } else if (key == key_print) {
    add(s, {0xE0, 0x2A, 0xE0, 0x37});
  } else if (key != key_none) {
    if (key & key_e0) add(s, {0xE0});
    add(s, {static_cast<uint8_t>(key & 0x7F)});
  }
  return s;
}

ScanCodes break_codes(PcKey key) {
  ScanCodes s;
  if (key == key_pause || key == key_none) return s;  // Pause sends all on the press
  if (key == key_print) {
    add(s, {0xE0, 0xB7, 0xE0, 0xAA});
  } else {
    if (key & key_e0) add(s, {0xE0});
    add(s, {static_cast<uint8_t>((key & 0x7F) | 0x80)});
  }
  return s;
}

bool is_character_key(PcKey key) {
  return (key >= 0x02 && key <= 0x0D) || (key >= 0x10 && key <= 0x1B) ||
         (key >= 0x1E && key <= 0x29) || (key >= 0x2B && key <= 0x35) || key == 0x56;
}

PcKey key_labelled(char32_t c) {
  // Where each letter sits on the layout that the scan-code tables assume.
  static constexpr uint8_t letters[26] = {
      0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
      0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
  };
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (c >= 'a' && c <= 'z') return letters[c - 'a'];
  if (c >= '1' && c <= '9') return static_cast<PcKey>(0x02 + (c - '1'));
  if (c == '0') return 0x0B;
  return key_none;
}

PcKey labelled_or_placed(PcKey placed, char32_t label) {
  if (!is_character_key(placed)) return placed;
  PcKey labelled = key_labelled(label);
  return labelled != key_none ? labelled : placed;
}

bool typing_key(char32_t c, PcKey* key, bool* shift) {
  if (c == ' ') {
    *key = 0x39;
    *shift = false;
    return true;
  }
  for (uint8_t code = 0x02; c > ' ' && c < 0x7F && code <= 0x35; ++code) {
    for (bool shifted : {false, true}) {
      if (char32_t(uint8_t(pc::us_layout_char(code, shifted))) == c) {
        *key = code;
        *shift = shifted;
        return true;
      }
    }
  }
  return false;
}

ScanCodes typed_codes(char32_t c) {
  constexpr PcKey lshift = 0x2A;
  PcKey key = c == 8 ? 0x0E : c == 13 ? 0x1C : c == 27 ? 0x01 : key_none;
  bool shift = false;
  if (key == key_none && !typing_key(c, &key, &shift)) return {};
  ScanCodes s;
  if (shift) add(s, {uint8_t(lshift)});
  add(s, {uint8_t(key), uint8_t(key | 0x80)});
  if (shift) add(s, {uint8_t(lshift | 0x80)});
  return s;
}

ScanCodes HeldKeys::press(int slot, PcKey key) {
  if (slot < 0 || slot >= int(held_.size())) return {};
  PcKey& held = held_[slot];
  if (held == key_pause) return {};
  if (held == key_none) held = key;
  return make_codes(held);
}

ScanCodes HeldKeys::release(int slot) {
  if (slot < 0 || slot >= int(held_.size())) return {};
  PcKey key = held_[slot];
  held_[slot] = key_none;
  return break_codes(key);
}

std::vector<uint8_t> HeldKeys::release_all() {
  std::vector<uint8_t> out;
  for (int slot = 0; slot < int(held_.size()); ++slot) {
    ScanCodes s = release(slot);
    out.insert(out.end(), s.code, s.code + s.count);
  }
  return out;
}

}  // namespace host
