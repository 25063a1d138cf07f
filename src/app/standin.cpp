// A stand-in for the game's entry until the game lands: shows a test picture in mode 13h,
// takes keys and mouse buttons until Escape, then reports what it saw.
#include <cstdio>
#include <string>

#include "game/main.h"
#include "pc/pc.h"

namespace {

std::string seen;  // scan codes and mouse events, in order
bool escape = false;
pc::IntVector old_int15 = nullptr;

void append_hex(const char* prefix, unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%s%02X ", prefix, v);
  seen += buf;
}

void on_key(pc::Regs& r) {
  if ((r.ax >> 8) != 0x4F) {
    old_int15(r);
    return;
  }
  uint8_t code = uint8_t(r.ax);
  append_hex("", code);
  if (code == 0x01) escape = true;
  r.carry = false;
}

void on_mouse(uint16_t mask) {
  append_hex("M", mask);
}

// Four quadrants of colours 1 to 4.
void draw() {
  pc::bios_set_mode(0x13);
  uint8_t* screen = pc::real_ptr(0xA000, 0);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) screen[y * 320 + x] = uint8_t(1 + (x >= 160) + 2 * (y >= 100));
  const uint8_t dac[] = {63, 0, 0, 0, 63, 0, 0, 0, 63, 21, 42, 63};
  pc::outp(0x3C8, 1);
  for (uint8_t v : dac) pc::outp(0x3C9, v);
}

}  // namespace

int tavo_main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) pc::dos_printf("arg %s\n", argv[i]);
  draw();
  old_int15 = pc::dos_get_vector(0x15);
  pc::dos_set_vector(0x15, on_key);
  if (pc::dos_get_vector(0x33) && pc::mouse_reset() == 0xFFFF) {
    uint16_t mask;
    pc::MouseHandler handler;
    pc::mouse_swap_handler(0x1E, on_mouse, &mask, &handler);
  }
  while (!escape) pc::halt_for_key();
  pc::dos_set_vector(0x15, old_int15);
  pc::bios_set_mode(0x03);
  pc::dos_printf("seen %s\n", seen.c_str());
  return 0;
}
