#include "host/web/keys.h"

#include <iterator>

namespace webhost {

namespace {

using host::key_e0;
using host::key_none;
using host::key_pause;
using host::key_print;

struct Position {
  std::string_view code;
  PcKey key;
};

// Every key of the PC keyboard by the name of its place.
constexpr Position positions[] = {
    {"Escape", 0x01},
    {"Digit1", 0x02},
    {"Digit2", 0x03},
    {"Digit3", 0x04},
    {"Digit4", 0x05},
    {"Digit5", 0x06},
    {"Digit6", 0x07},
    {"Digit7", 0x08},
    {"Digit8", 0x09},
    {"Digit9", 0x0A},
    {"Digit0", 0x0B},
    {"Minus", 0x0C},
    {"Equal", 0x0D},
    {"Backspace", 0x0E},
    {"Tab", 0x0F},
    {"KeyQ", 0x10},
    {"KeyW", 0x11},
    {"KeyE", 0x12},
    {"KeyR", 0x13},
    {"KeyT", 0x14},
    {"KeyY", 0x15},
    {"KeyU", 0x16},
    {"KeyI", 0x17},
    {"KeyO", 0x18},
    {"KeyP", 0x19},
    {"BracketLeft", 0x1A},
    {"BracketRight", 0x1B},
    {"Enter", 0x1C},
    {"ControlLeft", 0x1D},
    {"KeyA", 0x1E},
    {"KeyS", 0x1F},
    {"KeyD", 0x20},
    {"KeyF", 0x21},
    {"KeyG", 0x22},
    {"KeyH", 0x23},
    {"KeyJ", 0x24},
    {"KeyK", 0x25},
    {"KeyL", 0x26},
    {"Semicolon", 0x27},
    {"Quote", 0x28},
    {"Backquote", 0x29},
    {"ShiftLeft", 0x2A},
    {"Backslash", 0x2B},  // also the ISO key left of Enter
    {"KeyZ", 0x2C},
    {"KeyX", 0x2D},
    {"KeyC", 0x2E},
    {"KeyV", 0x2F},
    {"KeyB", 0x30},
    {"KeyN", 0x31},
    {"KeyM", 0x32},
    {"Comma", 0x33},
    {"Period", 0x34},
    {"Slash", 0x35},
    {"ShiftRight", 0x36},
    {"NumpadMultiply", 0x37},
    {"AltLeft", 0x38},
    {"Space", 0x39},
    {"CapsLock", 0x3A},
    {"F1", 0x3B},
    {"F2", 0x3C},
    {"F3", 0x3D},
    {"F4", 0x3E},
    {"F5", 0x3F},
    {"F6", 0x40},
    {"F7", 0x41},
    {"F8", 0x42},
    {"F9", 0x43},
    {"F10", 0x44},
    {"NumLock", 0x45},
    {"ScrollLock", 0x46},
    {"Numpad7", 0x47},
    {"Numpad8", 0x48},
    {"Numpad9", 0x49},
    {"NumpadSubtract", 0x4A},
    {"Numpad4", 0x4B},
    {"Numpad5", 0x4C},
    {"Numpad6", 0x4D},
    {"NumpadAdd", 0x4E},
    {"Numpad1", 0x4F},
    {"Numpad2", 0x50},
    {"Numpad3", 0x51},
    {"Numpad0", 0x52},
    {"NumpadDecimal", 0x53},
    {"IntlBackslash", 0x56},  // the ISO key right of left shift
    {"F11", 0x57},
    {"F12", 0x58},
    // The grey keys.
    {"NumpadEnter", key_e0 | 0x1C},
    {"ControlRight", key_e0 | 0x1D},
    {"NumpadDivide", key_e0 | 0x35},
    {"AltRight", key_e0 | 0x38},
    {"Home", key_e0 | 0x47},
    {"ArrowUp", key_e0 | 0x48},
    {"PageUp", key_e0 | 0x49},
    {"ArrowLeft", key_e0 | 0x4B},
    {"ArrowRight", key_e0 | 0x4D},
    {"End", key_e0 | 0x4F},
    {"ArrowDown", key_e0 | 0x50},
    {"PageDown", key_e0 | 0x51},
    {"Insert", key_e0 | 0x52},
    {"Delete", key_e0 | 0x53},
    {"MetaLeft", key_e0 | 0x5B},
    {"MetaRight", key_e0 | 0x5C},
    {"ContextMenu", key_e0 | 0x5D},
    {"PrintScreen", key_print},
    {"Pause", key_pause},
};

int slot_of(std::string_view code) {
  for (size_t i = 0; i < std::size(positions); ++i)
    if (positions[i].code == code) return int(i);
  return -1;
}

// The label as one character: a single code point of UTF-8, else 0 ("Enter", "Dead", "").
char32_t single_character(std::string_view s) {
  if (s.size() == 1) return char32_t(uint8_t(s[0]));
  return 0;  // longer: a key name or a character beyond ASCII; neither is a letter or digit
}

bool function_key(PcKey key) {
  return (key >= 0x3B && key <= 0x44) || key == 0x57 || key == 0x58;
}

}  // namespace

PcKey key_at(std::string_view code) {
  int slot = slot_of(code);
  return slot < 0 ? key_none : positions[slot].key;
}

PcKey pc_key(std::string_view code, std::string_view label) {
  return host::labelled_or_placed(key_at(code), single_character(label));
}

bool keep_from_browser(PcKey key, bool ctrl, bool alt, bool meta) {
  if (key == key_none || ctrl || alt || meta) return false;
  if (function_key(key) || key == key_print || key == key_pause) return false;
  // Modifiers and locks send their codes but have no default of their own to keep.
  switch (key) {
    case 0x1D:
    case key_e0 | 0x1D:
    case 0x2A:
    case 0x36:
    case 0x38:
    case key_e0 | 0x38:
    case 0x3A:
    case 0x45:
    case 0x46:
    case key_e0 | 0x5B:
    case key_e0 | 0x5C:
      return false;
    default:
      return true;
  }
}

Keyboard::Keyboard() : held_(int(std::size(positions))) {}

ScanCodes Keyboard::press(std::string_view code, std::string_view label) {
  return held_.press(slot_of(code), pc_key(code, label));
}

ScanCodes Keyboard::release(std::string_view code) {
  return held_.release(slot_of(code));
}

}  // namespace webhost
