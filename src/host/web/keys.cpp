#include "host/web/keys.h"

namespace webhost {

namespace {

using host::key_e0;
using host::key_none;
using host::key_pause;
using host::key_print;

// A key's slot among the held keys: its place in the table of keys.
int slot_of(std::string_view code) {
  const host::NamedKey* k = host::named_by_code(code);
  return k ? int(k - host::named_keys().data()) : -1;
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
  const host::NamedKey* k = host::named_by_code(code);
  return k ? k->key : key_none;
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

Keyboard::Keyboard() : held_(int(host::named_keys().size())) {}

ScanCodes Keyboard::press(std::string_view code, std::string_view label) {
  return held_.press(slot_of(code), pc_key(code, label));
}

ScanCodes Keyboard::release(std::string_view code) {
  return held_.release(slot_of(code));
}

}  // namespace webhost
