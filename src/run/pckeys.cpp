/*
 * Translates keys, their names and characters into the bytes a PC keyboard sends. One table of
 * keys serves the name lookups, while make_codes and break_codes expand a PcKey into its press and
 * release bytes. Typing a character goes from typed_codes through typing_key, which searches the
 * BIOS layout for the key and its Shift state. HeldKeys remembers the key pressed in each slot and
 * passes it to the same make and break functions. An empty ScanCodes means that there is nothing
 * to send.
 */
#include "run/pckeys.h"

#include <initializer_list>

#include "pc/pc.h"

namespace host {

namespace {

// There is no bounds check: a caller keeps the total within the six bytes of ScanCodes::code,
// which Pause's sequence fills exactly.
void add(ScanCodes& s, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) s.code[s.count++] = b;
}

// The lookups below scan from the top, return the first match and point into this table, so their
// results stay valid for the whole run.
constexpr NamedKey keys[] = {
    {0x01, 41, "Escape", "escape"},
    {0x02, 30, "Digit1", ""},
    {0x03, 31, "Digit2", ""},
    {0x04, 32, "Digit3", ""},
    {0x05, 33, "Digit4", ""},
    {0x06, 34, "Digit5", ""},
    {0x07, 35, "Digit6", ""},
    {0x08, 36, "Digit7", ""},
    {0x09, 37, "Digit8", ""},
    {0x0A, 38, "Digit9", ""},
    {0x0B, 39, "Digit0", ""},
    {0x0C, 45, "Minus", ""},
    {0x0D, 46, "Equal", ""},
    {0x0E, 42, "Backspace", "backspace"},
    {0x0F, 43, "Tab", "tab"},
    {0x10, 20, "KeyQ", ""},
    {0x11, 26, "KeyW", ""},
    {0x12, 8, "KeyE", ""},
    {0x13, 21, "KeyR", ""},
    {0x14, 23, "KeyT", ""},
    {0x15, 28, "KeyY", ""},
    {0x16, 24, "KeyU", ""},
    {0x17, 12, "KeyI", ""},
    {0x18, 18, "KeyO", ""},
    {0x19, 19, "KeyP", ""},
    {0x1A, 47, "BracketLeft", ""},
    {0x1B, 48, "BracketRight", ""},
    {0x1C, 40, "Enter", "enter"},
    {0x1D, 224, "ControlLeft", ""},
    {0x1E, 4, "KeyA", ""},
    {0x1F, 22, "KeyS", ""},
    {0x20, 7, "KeyD", ""},
    {0x21, 9, "KeyF", ""},
    {0x22, 10, "KeyG", ""},
    {0x23, 11, "KeyH", ""},
    {0x24, 13, "KeyJ", ""},
    {0x25, 14, "KeyK", ""},
    {0x26, 15, "KeyL", ""},
    {0x27, 51, "Semicolon", ""},
    {0x28, 52, "Quote", ""},
    {0x29, 53, "Backquote", ""},
    {0x2A, 225, "ShiftLeft", "lshift"},
    {0x2B, 49, "Backslash", ""},
    {0x2B, 50, "", ""},  // the ISO key left of Enter, on a page "Backslash" too
    {0x2C, 29, "KeyZ", ""},
    {0x2D, 27, "KeyX", ""},
    {0x2E, 6, "KeyC", ""},
    {0x2F, 25, "KeyV", ""},
    {0x30, 5, "KeyB", ""},
    {0x31, 17, "KeyN", ""},
    {0x32, 16, "KeyM", ""},
    {0x33, 54, "Comma", ""},
    {0x34, 55, "Period", ""},
    {0x35, 56, "Slash", ""},
    {0x36, 229, "ShiftRight", "rshift"},
    {0x37, 85, "NumpadMultiply", "kpstar"},
    {0x38, 226, "AltLeft", ""},
    {0x39, 44, "Space", "space"},
    {0x3A, 57, "CapsLock", ""},
    {0x3B, 58, "F1", "f1"},
    {0x3C, 59, "F2", "f2"},
    {0x3D, 60, "F3", "f3"},
    {0x3E, 61, "F4", "f4"},
    {0x3F, 62, "F5", "f5"},
    {0x40, 63, "F6", "f6"},
    {0x41, 64, "F7", "f7"},
    {0x42, 65, "F8", "f8"},
    {0x43, 66, "F9", "f9"},
    {0x44, 67, "F10", "f10"},
    {0x45, 83, "NumLock", ""},
    {0x46, 71, "ScrollLock", ""},
    {0x47, 95, "Numpad7", "kp7"},
    {0x48, 96, "Numpad8", "kp8"},
    {0x49, 97, "Numpad9", "kp9"},
    {0x4A, 86, "NumpadSubtract", "kpminus"},
    {0x4B, 92, "Numpad4", "kp4"},
    {0x4C, 93, "Numpad5", "kp5"},
    {0x4D, 94, "Numpad6", "kp6"},
    {0x4E, 87, "NumpadAdd", "kpplus"},
    {0x4F, 89, "Numpad1", "kp1"},
    {0x50, 90, "Numpad2", "kp2"},
    {0x51, 91, "Numpad3", "kp3"},
    {0x52, 98, "Numpad0", "kp0"},
    {0x53, 99, "NumpadDecimal", "kpdot"},
    {0x56, 100, "IntlBackslash", ""},  // the ISO key right of left shift
    {0x57, 68, "F11", "f11"},
    {0x58, 69, "F12", "f12"},
    // The grey keys.
    {key_e0 | 0x1C, 88, "NumpadEnter", "kpenter"},
    {key_e0 | 0x1D, 228, "ControlRight", ""},
    {key_e0 | 0x35, 84, "NumpadDivide", "kpslash"},
    {key_e0 | 0x38, 230, "AltRight", ""},
    {key_e0 | 0x47, 74, "Home", "home"},
    {key_e0 | 0x48, 82, "ArrowUp", "up"},
    {key_e0 | 0x49, 75, "PageUp", "pgup"},
    {key_e0 | 0x4B, 80, "ArrowLeft", "left"},
    {key_e0 | 0x4D, 79, "ArrowRight", "right"},
    {key_e0 | 0x4F, 77, "End", "end"},
    {key_e0 | 0x50, 81, "ArrowDown", "down"},
    {key_e0 | 0x51, 78, "PageDown", "pgdn"},
    {key_e0 | 0x52, 73, "Insert", "ins"},
    {key_e0 | 0x53, 76, "Delete", "del"},
    {key_e0 | 0x5B, 227, "MetaLeft", ""},
    {key_e0 | 0x5C, 231, "MetaRight", ""},
    {key_e0 | 0x5D, 101, "ContextMenu", ""},
    {key_print, 70, "PrintScreen", ""},
    {key_pause, 72, "Pause", ""},
};

}  // namespace

std::span<const NamedKey> named_keys() {
  return keys;
}

const NamedKey* named_by_code(std::string_view code) {
  // A row without a name would match an empty request, so that is answered before the search.
  if (code.empty()) return nullptr;
  for (const NamedKey& k : keys)
    if (k.code == code) return &k;
  return nullptr;
}

const NamedKey* named_by_script(std::string_view script) {
  if (script.empty()) return nullptr;
  for (const NamedKey& k : keys)
    if (k.script == script) return &k;
  return nullptr;
}

// An ordinary key gives its low seven bits, after E0h for a grey one: Home, 147h, becomes E0 47.
// Pause and Print Screen are tested first because the general rule would send Pause, 245h, as 45h,
// which is Num Lock, and Print Screen without its leading E0 2A.
ScanCodes make_codes(PcKey key) {
  ScanCodes s;
  if (key == key_pause) {
    // The second half repeats the first with bit 7 set on 1Dh and 45h, so the press carries its
    // own release.
    add(s, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
  } else if (key == key_print) {
    add(s, {0xE0, 0x2A, 0xE0, 0x37});
  } else if (key != key_none) {
    if (key & key_e0) add(s, {0xE0});
    add(s, {static_cast<uint8_t>(key & 0x7F)});
  }
  return s;
}

// A break is the make code with bit 7 set, behind the same prefix: Home gives E0 C7.
ScanCodes break_codes(PcKey key) {
  ScanCodes s;
  if (key == key_pause || key == key_none) return s;  // Pause sends all on the press
  if (key == key_print) {
    // Undoes the make sequence in reverse order: 37h is let go before 2Ah.
    add(s, {0xE0, 0xB7, 0xE0, 0xAA});
  } else {
    if (key & key_e0) add(s, {0xE0});
    add(s, {static_cast<uint8_t>((key & 0x7F) | 0x80)});
  }
  return s;
}

// The gaps between the ranges are Backspace and Tab, Enter and left Ctrl, and left Shift. Grey
// keys start at 100h and so fall outside: the keypad's slash, 135h, is not mistaken for the main
// one, 35h.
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
  // Capitals are folded first so that one table serves both cases: 'Q' becomes 'q', index 16,
  // which holds 10h.
  if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
  if (c >= 'a' && c <= 'z') return letters[c - 'a'];
  if (c >= '1' && c <= '9') return static_cast<PcKey>(0x02 + (c - '1'));
  // Zero comes after 9 on the keyboard, so the digit formula above cannot cover it.
  if (c == '0') return 0x0B;
  return key_none;
}

PcKey labelled_or_placed(PcKey placed, char32_t label) {
  // Keys outside the main block keep their place whatever their label, or keypad 7 (47h) labelled
  // '7' would turn into the digit key 08h.
  if (!is_character_key(placed)) return placed;
  PcKey labelled = key_labelled(label);
  // A key placed at 10h but labelled 'a' becomes 1Eh, while one labelled with punctuation or an
  // accented letter stays where it is.
  return labelled != key_none ? labelled : placed;
}

bool typing_key(char32_t c, PcKey* key, bool* shift) {
  // Space needs its own case, since its code 39h lies beyond the end of the search below.
  if (c == ' ') {
    *key = 0x39;
    *shift = false;
    return true;
  }
  // Takes the lowest scan code that types c, trying each key plain before shifted. Stopping at 35h
  // keeps the keypad out, and on failure *key and *shift are left untouched.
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
  // These three are control characters, which typing_key refuses, so their keys are set here and
  // never take Shift.
  PcKey key = c == 8 ? 0x0E : c == 13 ? 0x1C : c == 27 ? 0x01 : key_none;
  bool shift = false;
  if (key == key_none && !typing_key(c, &key, &shift)) return {};
  ScanCodes s;
  if (shift) add(s, {uint8_t(lshift)});
  // No key reached here has a prefix, so setting bit 7 is enough for the release. A shifted key
  // 1Eh gives 2A 1E 9E AA, four bytes in all.
  add(s, {uint8_t(key), uint8_t(key | 0x80)});
  if (shift) add(s, {uint8_t(lshift | 0x80)});
  return s;
}

ScanCodes HeldKeys::press(int slot, PcKey key) {
  if (slot < 0 || slot >= int(held_.size())) return {};
  PcKey& held = held_[slot];
  if (held == key_pause) return {};
  // A slot that is already filled keeps its first key and ignores the new argument, so a repeat
  // after a layout change still sends the code that release will break.
  if (held == key_none) held = key;
  return make_codes(held);
}

ScanCodes HeldKeys::release(int slot) {
  if (slot < 0 || slot >= int(held_.size())) return {};
  PcKey key = held_[slot];
  // Emptying the slot makes a second release send nothing. Pause sends nothing here either, but
  // its slot must be freed before it can be pressed again.
  held_[slot] = key_none;
  return break_codes(key);
}

// Goes in slot order, not in the order of the presses, and leaves each slot empty, so a release
// the host reports later adds no second break.
std::vector<uint8_t> HeldKeys::release_all() {
  std::vector<uint8_t> out;
  for (int slot = 0; slot < int(held_.size()); ++slot) {
    ScanCodes s = release(slot);
    out.insert(out.end(), s.code, s.code + s.count);
  }
  return out;
}

}  // namespace host
