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

// 1 ready; 0 when the BIOS refuses the keyboard intercept (a message is printed).
int16_t input_init();
void input_shutdown();

int16_t test_key();             // 1 if a code is queued; takes nothing
uint8_t get_key();              // the oldest code; waits for one
int16_t put_key(uint8_t code);  // 0 if the queue is full, else 1
void read_position(int16_t* x, int16_t* y);
void rread_position(int16_t* x, int16_t* y);  // and empties both accumulators

// input_init, then the settings of a screen that moves a selection: the arrow keys and the
// mouse's motion give the four step codes (input/keys.h), a step is `step` units, the left
// button gives lmb_press, and direct pointing gives input_point_code.
int16_t input_init_steps(uint8_t lmb_press, int16_t step);

// Direct pointing. Each event of it (a move or a press at a place on the screen) queues
// this code, as a key would, when it is set; with it 0 a press gives the left button's codes
// and a move nothing. input_init_steps sets it to input_pointing.
extern uint8_t input_point_code;
constexpr uint8_t input_pointing = 0xA0;  // no key gives it
// The event of the code get_key last returned, once: 1 a press, 0 a move, with its place in
// pixels of the mode; -1 when that code was no pointing event (or it was taken already).
int16_t input_take_point(int16_t* x, int16_t* y);
// A code of a screen where a press acts as the left button does: the pointing code as the
// left button's code for a press and as 0 for a move; every other code as it is.
uint8_t input_as_button(uint8_t code);
