// Keyboard and mouse input: scan codes and mouse events become one queue of 8-bit key
// codes, and pointer motion (mouse or arrow keys) becomes repeated pointer step codes.
#pragma once

#include <cstdint>

#include "pc/pc.h"

// Settings, zeroed by every input_init and then set by the caller; a code of 0 queues
// nothing.
extern uint8_t input_lmb_press, input_lmb_release;
extern uint8_t input_rmb_press, input_rmb_release;
extern uint8_t input_up_arrow_code, input_dn_arrow_code, input_lf_arrow_code, input_rt_arrow_code;
extern int16_t input_arrow_dx, input_arrow_dy;  // what an arrow key adds to an accumulator
extern int16_t input_x_div, input_y_div;        // pointer step size; 0 or less: no steps
extern uint8_t input_pos_up_code, input_pos_dn_code, input_pos_lf_code, input_pos_rt_code;

// Status: 1 when a mouse driver answered and the handler is installed.
extern uint16_t input_mouse_present;

// Private state.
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

// Key codes by scan code of a key press: without shift, with shift, after E0h.
extern const uint8_t input_normal_keys[128];
extern const uint8_t input_shifted_keys[128];
extern const uint8_t input_extended_keys[128];

// 1 ready; 0 when the BIOS refuses the keyboard intercept (a message is printed).
int16_t input_init();
void input_shutdown();

int16_t test_key();             // 1 if a code is queued; takes nothing
uint8_t get_key();              // the oldest code; waits for one
int16_t put_key(uint8_t code);  // 0 if the queue is full, else 1
void read_position(int16_t* x, int16_t* y);
void rread_position(int16_t* x, int16_t* y);  // and empties both accumulators

// Inside the layer; the caller of input_queue_key holds interrupts off.
void input_queue_key(uint8_t code);
void input_keyboard_intercept(pc::Regs& r);  // INT 15h
void input_mouse_event(uint16_t mask);       // called by the mouse driver
