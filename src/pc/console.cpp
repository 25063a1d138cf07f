// The keyboard BIOS (INT 09h's translation into the key buffer, INT 16h) and DOS's
// console input from it, and DOS's line editor.
#include "pc/internal.h"

namespace pc {
namespace {

constexpr int buffer_size = 16;  // one slot stays free, as in the BIOS data area

struct Keyboard {
  uint16_t buffer[buffer_size] = {};
  int head = 0, tail = 0;
  bool shift[2] = {}, ctrl = false, alt = false;
  bool caps = false, num = true;
  bool e0 = false;   // the last code was the E0h prefix
  int skip = 0;      // codes of a Pause sequence still to come
  int pending = -1;  // the scan code of an extended key, for the next keyboard_getch
  int pushed = -1;   // a key the line editor read ahead
};

Keyboard kb;

// The US layout from 02h to 35h: plain and shifted characters (0: none, or a key handled
// below).
constexpr char us_plain[] = "1234567890-=\0\0qwertyuiop[]\0\0asdfghjkl;'`\0\\zxcvbnm,./";
constexpr char us_shifted[] = "!@#$%^&*()_+\0\0QWERTYUIOP{}\0\0ASDFGHJKL:\"~\0|ZXCVBNM<>?";
constexpr uint8_t us_first = 0x02, us_last = 0x35;
static_assert(sizeof us_plain == us_last - us_first + 2 && sizeof us_shifted == sizeof us_plain);
// The keypad from 47h to 53h with Num Lock: digits and signs.
constexpr char keypad[] = "789-456+1230.";
constexpr uint8_t keypad_first = 0x47, keypad_last = 0x53;

void store(uint8_t scan, uint8_t ch) {
  int next = (kb.tail + 1) % buffer_size;
  if (next == kb.head) return;  // full: the BIOS would beep
  kb.buffer[kb.tail] = uint16_t(scan << 8 | ch);
  kb.tail = next;
}

bool letter(char c) {
  return c >= 'a' && c <= 'z';
}

// A make code: its character by the shift state.
void make(uint8_t code, bool extended) {
  bool shifted = kb.shift[0] || kb.shift[1];
  if (extended) {
    if (code == 0x1C) return store(0x1C, kb.ctrl ? 0x0A : 0x0D);             // keypad Enter
    if (code == 0x35) return store(0x35, '/');                               // keypad slash
    if (code >= keypad_first && code <= keypad_last) return store(code, 0);  // grey keys
    return;  // Print Screen and the rest
  }
  if (kb.alt) return store(code, 0);
  if (char c = us_layout_char(code, false)) {
    if (kb.ctrl) {
      if (letter(c)) store(code, uint8_t(c - 'a' + 1));
      return;
    }
    bool upper = letter(c) ? shifted != kb.caps : shifted;
    return store(code, uint8_t(us_layout_char(code, upper)));
  }
  if (code >= keypad_first && code <= keypad_last) {
    char c = keypad[code - keypad_first];
    bool digits = kb.num != shifted;
    if (c == '-' || c == '+' || digits) return store(code, uint8_t(c));
    return store(code, 0);
  }
  switch (code) {
    case 0x01:
      return store(code, 0x1B);
    case 0x0E:
      return store(code, kb.ctrl ? 0x7F : 0x08);
    case 0x0F:
      return store(code, shifted ? 0 : 0x09);
    case 0x1C:
      return store(code, kb.ctrl ? 0x0A : 0x0D);
    case 0x37:
      return store(code, '*');
    case 0x39:
      return store(code, ' ');
    default:
      if ((code >= 0x3B && code <= 0x44) || code == 0x57 || code == 0x58) store(code, 0);
      return;
  }
}

}  // namespace

namespace detail {

void keyboard_boot() {
  kb = Keyboard{};
}

void keyboard_bios(uint8_t code) {
  if (kb.skip > 0) {
    --kb.skip;
    return;
  }
  if (code == 0xE1) {  // Pause: E1 1D 45 E1 9D C5
    kb.skip = 2;
    return;
  }
  if (code == 0xE0) {
    kb.e0 = true;
    return;
  }
  bool extended = kb.e0;
  kb.e0 = false;
  bool down = !(code & 0x80);
  uint8_t key = code & 0x7F;
  switch (key) {
    case 0x2A:  // left shift (after E0h: the grey keys' own shift, ignored)
    case 0x36:
      if (!extended) kb.shift[key == 0x36] = down;
      return;
    case 0x1D:
      kb.ctrl = down;
      return;
    case 0x38:
      kb.alt = down;
      return;
    case 0x3A:
      if (down) kb.caps = !kb.caps;
      return;
    case 0x45:
      if (down) kb.num = !kb.num;
      return;
    default:
      if (down) make(key, extended);
      return;
  }
}

}  // namespace detail

char us_layout_char(uint8_t code, bool shifted) {
  if (code < us_first || code > us_last) return 0;
  return (shifted ? us_shifted : us_plain)[code - us_first];
}

bool bios_key_ready() {
  return kb.head != kb.tail;
}

uint16_t bios_get_key() {
  while (!bios_key_ready()) halt_for_key();
  uint16_t k = kb.buffer[kb.head];
  kb.head = (kb.head + 1) % buffer_size;
  return k;
}

int keyboard_getch() {
  if (kb.pending >= 0) {
    int scan = kb.pending;
    kb.pending = -1;
    return scan;
  }
  uint16_t k = bios_get_key();
  if ((k & 0xFF) == 0) kb.pending = k >> 8;
  return k & 0xFF;
}

// DOS function 0Ah. The echo goes to standard output, where the prompt is.
int dos_read_line(char* buf, int max) {
  auto next = [] {
    int c = kb.pushed;
    kb.pushed = -1;
    return c >= 0 ? c : dos_getch();
  };
  int len = 0;
  bool any = false;
  for (;;) {
    int c = next();
    if (c < 0) {
      if (!any) return -1;
      break;
    }
    any = true;
    if (c == '\r' || c == '\n') break;
    bool erase = c == 0x08 || c == 0x7F;
    if (c == 0) erase = next() == 0x4B;
    if (c == 0x1B && !detail::config().keyboard_console) {  // a terminal's escape sequence
      int d = next();
      if (d == '[') {
        erase = next() == 'D';
      } else {
        kb.pushed = d;  // Escape alone
      }
    }
    if (erase) {
      if (len > 0) {
        --len;
        dos_write("\b \b");
      }
    } else if (c >= 0x20 && c < 0x7F && len < max) {
      buf[len++] = char(c);
      char echo[2] = {char(c), 0};
      dos_write(echo);
    }
  }
  buf[len] = 0;
  dos_write("\n");
  return len;
}

}  // namespace pc
