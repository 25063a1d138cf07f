// State of the input layer shared by its parts and its tests. Not for use outside
// src/input.
#pragma once

#include <cstdint>

#include "input/input.h"
#include "pc/pc.h"

constexpr int input_queue_size = 20;
extern uint16_t input_init_done;
extern pc::IntVector input_old_int15;  // null when nothing was replaced
extern pc::MouseHandler input_old_mouse_handler;
extern uint16_t input_old_mouse_mask;
extern uint16_t input_shift;              // a shift key is down
extern uint16_t input_extended;           // the previous scan code was E0h
extern int16_t input_x_pos, input_y_pos;  // x grows to the right, y upwards
extern uint8_t input_queue[input_queue_size];
extern uint16_t input_queue_head, input_queue_tail, input_queue_count;

// The pointing event of each place of the queue that holds a pointing code.
constexpr int16_t input_no_point = 0, input_move = 1, input_press = 2;
struct INPUT_POINT {
  int16_t x, y;  // pixels of the mode
  int16_t kind;  // input_no_point, input_move or input_press
};
extern INPUT_POINT input_points[input_queue_size];
extern uint16_t input_taken;  // the place of the code get_key last returned

// Key codes by scan code of a key press: without shift, with shift, after E0h.
extern const uint8_t input_normal_keys[128];
extern const uint8_t input_shifted_keys[128];
extern const uint8_t input_extended_keys[128];

// The caller of input_queue_key holds interrupts off.
void input_queue_key(uint8_t code);
void input_keyboard_intercept(pc::Regs& r);  // INT 15h
void input_mouse_event(uint16_t mask);       // called by the mouse driver
