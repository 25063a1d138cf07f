// Key codes of the input queue that screens test for by name. Printable keys give their
// character; the cursor keys give 80h plus their keypad digit.
#pragma once

#include <cstdint>

constexpr uint8_t key_backspace = 0x08;
constexpr uint8_t key_enter = 0x0D;
constexpr uint8_t key_down = 0x82;
constexpr uint8_t key_left = 0x84;
constexpr uint8_t key_right = 0x86;
constexpr uint8_t key_up = 0x88;
