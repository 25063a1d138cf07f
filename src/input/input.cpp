/*
 * Turns scan codes caught in INT 15h and events from the mouse driver into one ring of key codes,
 * which the program empties with get_key. Arrow keys and mouse motion add to a pair of
 * accumulators, from which step codes are queued. A pointing event travels as a code in the ring,
 * with its place kept in a second array under the same index. Handlers and program share this
 * state, so get_key and the handlers change the ring with interrupts held off. input_init puts the
 * hooks in, and input_shutdown takes them out again.
 */
#include "input/input.h"

#include "input/internal.h"
#include "input/keys.h"

uint8_t input_lmb_press, input_lmb_release;
uint8_t input_rmb_press, input_rmb_release;
uint8_t input_up_arrow_code, input_dn_arrow_code, input_lf_arrow_code, input_rt_arrow_code;
int16_t input_arrow_dx, input_arrow_dy;
int16_t input_x_div, input_y_div;
uint8_t input_pos_up_code, input_pos_dn_code, input_pos_lf_code, input_pos_rt_code;
uint8_t input_point_code;

uint16_t input_mouse_present;

uint16_t input_init_done;
pc::IntVector input_old_int15;
pc::MouseHandler input_old_mouse_handler;
uint16_t input_old_mouse_mask;
uint16_t input_shift;
uint16_t input_extended;
int16_t input_x_pos, input_y_pos;
uint8_t input_queue[input_queue_size];
// Head equals tail both when the ring is empty and when it is full; the count tells the two apart.
uint16_t input_queue_head, input_queue_tail, input_queue_count;
INPUT_POINT input_points[input_queue_size];
uint16_t input_taken;

namespace {
// The list holds all the mutable variables above, the saved handlers included; a new one belongs
// in it too.
const pc::FreshAtBoot fresh([] {
  pc::make_fresh(input_lmb_press, input_lmb_release, input_rmb_press, input_rmb_release,
                 input_up_arrow_code, input_dn_arrow_code, input_lf_arrow_code, input_rt_arrow_code,
                 input_arrow_dx, input_arrow_dy, input_x_div, input_y_div, input_pos_up_code,
                 input_pos_dn_code, input_pos_lf_code, input_pos_rt_code, input_mouse_present,
                 input_init_done, input_old_int15, input_old_mouse_handler, input_old_mouse_mask,
                 input_shift, input_extended, input_x_pos, input_y_pos, input_queue,
                 input_queue_head, input_queue_tail, input_queue_count, input_point_code,
                 input_points, input_taken);
});
}  // namespace

// clang-format off
const uint8_t input_normal_keys[128] = {
  /* 00 */ 0, 0x1B, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '-', '=', 0x08, 0x09,
  /* 10 */ 'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', '[', ']', 0x0D, 0, 'a', 's',
  /* 20 */ 'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0, '\\', 'z', 'x', 'c', 'v',
  /* 30 */ 'b', 'n', 'm', ',', '.', '/', 0, '*', 0, ' ', 0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5,
  /* 40 */ 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0, 0, 0x87, 0x88, 0x89, '-', 0x84, 0x85, 0x86, '+', 0x81,
  /* 50 */ 0x82, 0x83, 0x80, 0x8A, 0, 0, 0, 0xFB, 0xFC, 0, 0, 0, 0, 0, 0, 0,
};

// The keypad gives digits here, so with shift held its 8 queues '8' and moves no pointer in
// dispatch.
const uint8_t input_shifted_keys[128] = {
  /* 00 */ 0, 0x1B, '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', 0x08, 0x09,
  /* 10 */ 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 0x0D, 0, 'A', 'S',
  /* 20 */ 'D', 'F', 'G', 'H', 'J', 'K', 'L', ':', '"', '~', 0, '|', 'Z', 'X', 'C', 'V',
  /* 30 */ 'B', 'N', 'M', '<', '>', '?', 0, '*', 0, ' ', 0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5,
  /* 40 */ 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0, 0, '7', '8', '9', '-', '4', '5', '6', '+', '1',
  /* 50 */ '2', '3', '0', '.', 0, 0, 0, 0xFB, 0xFC, 0, 0, 0, 0, 0, 0, 0,
};

const uint8_t input_extended_keys[128] = {
  /* 00 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  /* 10 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0D, 0, 0, 0,
  /* 20 */ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  /* 30 */ 0, 0, 0, 0, 0, '/', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  /* 40 */ 0, 0, 0, 0, 0, 0, 0, 0x87, 0x88, 0x89, 0, 0x84, 0, 0x86, 0, 0x81,
  /* 50 */ 0x82, 0x83, 0x80, 0x8A, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
};
// clang-format on

namespace {

constexpr uint8_t kbd_prefix = 0xE0;
constexpr uint8_t release_bit = 0x80;

// Turns the accumulator into step codes until it lies within half a step of zero. The
// accumulators are 16-bit and wrap, as the handlers' additions do.
void pointer_steps(int16_t* pos, int16_t div, uint8_t plus_code, uint8_t minus_code) {
  // A div of 0 would keep the loops below from ending, and a negative one would drive the
  // accumulator away from zero.
  if (div <= 0) return;
  const int16_t half = div >> 1;
  // With div 8, half is 4: a position of 13 queues two codes (13, 5, -3) and the -3 stays for the
  // next motion. The accumulator is drained even when the queue is full or the code is 0, so lost
  // steps do not come back later.
  while (*pos > half) {
    input_queue_key(plus_code);
    *pos = int16_t(*pos - div);
  }
  while (*pos < -half) {
    input_queue_key(minus_code);
    *pos = int16_t(*pos + div);
  }
}

void vertical_steps() {
  pointer_steps(&input_y_pos, input_y_div, input_pos_up_code, input_pos_dn_code);
}

void horizontal_steps() {
  pointer_steps(&input_x_pos, input_x_div, input_pos_rt_code, input_pos_lf_code);
}

// Takes a translated key code. The four arrows queue their own code, if set, and then push the
// accumulator as the mouse would; other codes go straight to the queue.
void dispatch(uint8_t code) {
  [[maybe_unused]] pc::IrqGuard guard;
  switch (code) {
    case 0x88:
      input_queue_key(input_up_arrow_code);
      // With the settings of input_init_steps and a step of 8, a press from 0 goes to 8, queues
      // one key_up and returns to 0.
      input_y_pos = int16_t(input_y_pos + input_arrow_dy);
      vertical_steps();
      break;
    case 0x82:
      input_queue_key(input_dn_arrow_code);
      input_y_pos = int16_t(input_y_pos - input_arrow_dy);
      vertical_steps();
      break;
    case 0x84:
      input_queue_key(input_lf_arrow_code);
      input_x_pos = int16_t(input_x_pos - input_arrow_dx);
      horizontal_steps();
      break;
    case 0x86:
      input_queue_key(input_rt_arrow_code);
      input_x_pos = int16_t(input_x_pos + input_arrow_dx);
      horizontal_steps();
      break;
    default:
      input_queue_key(code);
  }
}

}  // namespace

int16_t input_init() {
  input_lmb_press = input_lmb_release = input_rmb_press = input_rmb_release = 0;
  input_up_arrow_code = input_dn_arrow_code = input_lf_arrow_code = input_rt_arrow_code = 0;
  input_pos_up_code = input_pos_dn_code = input_pos_lf_code = input_pos_rt_code = 0;
  input_arrow_dx = input_arrow_dy = input_x_div = input_y_div = 0;
  input_point_code = 0;
  input_x_pos = input_y_pos = 0;
  input_shift = input_extended = 0;
  input_queue_head = input_queue_tail = input_queue_count = 0;
  // Forgets the event of the last code taken, so that input_take_point cannot return one from
  // before this call.
  input_points[input_taken].kind = input_no_point;

  // The hooks go in once; a repeated call only clears the settings, the accumulators and the
  // queue.
  if (input_init_done) return 1;

  const uint8_t* config;
  // When the BIOS gives no configuration table the keyboard stays unhooked, but the call goes on
  // to the mouse and returns 1.
  if (pc::bios_system_config(&config)) {
    if (!(config[5] & 0x10)) {
      pc::dos_write("\nERROR:  BIOS Keyboard Intercept not supported\n\n");
      // input_init_done is still 0 here, so a later call tries again.
      return 0;
    }
    [[maybe_unused]] pc::IrqGuard guard;
    input_old_int15 = pc::dos_get_vector(0x15);
    pc::dos_set_vector(0x15, input_keyboard_intercept);
  }

  input_mouse_present = 0;
  if (pc::dos_get_vector(0x33) && pc::mouse_reset() == 0xFFFF) {
    input_mouse_present = 1;
    // The driver's five events, and the places of direct pointing.
    pc::mouse_swap_handler(0x1F | pc::mouse_placed, input_mouse_event, &input_old_mouse_mask,
                           &input_old_mouse_handler);
    int16_t dx, dy;
    // The values are dropped: this read uses up motion counted before now, which would otherwise
    // arrive with the first event.
    pc::mouse_motion(&dx, &dy);
  }

  input_init_done = 1;
  return 1;
}

void input_shutdown() {
  // A saved vector is the sign that the intercept is in place. Clearing it makes a second shutdown
  // harmless.
  if (input_old_int15) {
    pc::dos_set_vector(0x15, input_old_int15);
    input_old_int15 = nullptr;
  }
  if (input_init_done && input_mouse_present) {  // the mouse handler is in place
    uint16_t mask;
    pc::MouseHandler handler;
    pc::mouse_swap_handler(input_old_mouse_mask, input_old_mouse_handler, &mask, &handler);
    input_old_mouse_mask = 0;
    input_old_mouse_handler = nullptr;
  }
  input_init_done = 0;
}

void input_queue_key(uint8_t code) {
  if (code == 0 || input_queue_count >= input_queue_size) return;
  input_queue[input_queue_tail] = code;
  // Places are reused, so an old pointing event must be wiped or a plain key would seem to carry
  // it.
  input_points[input_queue_tail].kind = input_no_point;
  if (++input_queue_tail == input_queue_size) input_queue_tail = 0;
  input_queue_count++;
}

int16_t test_key() {
  pc::safe_point();
  return input_queue_count > 0 ? 1 : 0;
}

uint8_t get_key() {
  while (input_queue_count == 0) pc::halt_for_key();
  // The wait above stays outside the guard, since the handlers must be able to run to fill the
  // queue.
  [[maybe_unused]] pc::IrqGuard guard;
  const uint8_t code = input_queue[input_queue_head];
  // Remembers the place for input_take_point, which must therefore be called before the next
  // get_key.
  input_taken = input_queue_head;
  if (++input_queue_head == input_queue_size) input_queue_head = 0;
  input_queue_count--;
  return code;
}

int16_t put_key(uint8_t code) {
  if (input_queue_count >= input_queue_size) return 0;
  [[maybe_unused]] pc::IrqGuard guard;
  input_queue_key(code);
  return 1;
}

// The settings must follow input_init, which zeroes them. The arrow keys' own codes stay 0, so an
// arrow gives only step codes, and the right button and the left button's release queue nothing.
int16_t input_init_steps(uint8_t lmb_press, int16_t step) {
  const int16_t ready = input_init();
  input_lmb_press = lmb_press;
  input_pos_up_code = key_up;
  input_pos_dn_code = key_down;
  input_pos_lf_code = key_left;
  input_pos_rt_code = key_right;
  input_arrow_dx = input_arrow_dy = input_x_div = input_y_div = step;
  input_point_code = input_pointing;
  return ready;
}

int16_t input_take_point(int16_t* x, int16_t* y) {
  [[maybe_unused]] pc::IrqGuard guard;
  INPUT_POINT& p = input_points[input_taken];
  const int16_t kind = p.kind;
  *x = p.x;
  *y = p.y;
  p.kind = input_no_point;
  return kind == input_press ? 1 : kind == input_move ? 0 : -1;
}

uint8_t input_as_button(uint8_t code) {
  int16_t x, y;
  // A code of 0 would match when pointing is off, so it is passed through without touching the
  // stored event.
  if (code != input_point_code || code == 0) return code;
  const int16_t press = input_take_point(&x, &y);
  // A pointing code without an event, such as one queued by put_key, comes back unchanged.
  return press < 0 ? code : press ? input_lmb_press : 0;
}

void read_position(int16_t* x, int16_t* y) {
  [[maybe_unused]] pc::IrqGuard guard;
  *x = input_x_pos;
  *y = input_y_pos;
}

void rread_position(int16_t* x, int16_t* y) {
  // Reading and emptying under one guard keeps motion that arrives in between from being lost.
  [[maybe_unused]] pc::IrqGuard guard;
  *x = input_x_pos;
  *y = input_y_pos;
  input_x_pos = input_y_pos = 0;
}

void input_keyboard_intercept(pc::Regs& r) {
  if ((r.ax >> 8) != 0x4F) {
    if (input_old_int15) input_old_int15(r);
    return;
  }
  r.carry = false;  // the BIOS drops every scan code
  const uint8_t s = r.ax & 0xFF;
  uint8_t code;
  if (input_extended) {
    input_extended = 0;
    if (s & release_bit) return;
    // The shift codes that keyboards send around grey keys (E0h 2Ah) find 0 in this table: they
    // queue nothing and leave input_shift alone.
    code = input_extended_keys[s];
  } else {
    // The prefix and the shift releases have the release bit set themselves, so they must be
    // tested before releases are dropped. What remains is below 80h and fits the 128-entry tables.
    if (s == kbd_prefix) {
      input_extended = 1;
      return;
    }
    if (s == 0x2A || s == 0x36) {
      input_shift = 1;
      return;
    }
    if (s == 0xAA || s == 0xB6) {
      input_shift = 0;
      return;
    }
    if (s & release_bit) return;
    code = input_shift ? input_shifted_keys[s] : input_normal_keys[s];
  }
  dispatch(code);
}

namespace {

// A press or a move of direct pointing: its code, and the event beside it in the queue.
void queue_point(int16_t kind) {
  if (input_queue_count >= input_queue_size) return;  // lost, as a key would be
  // input_queue_key moves the tail on, so the place is noted first. In a full queue the tail is
  // the oldest code's place, and writing there would spoil that code's event; hence the check
  // above.
  const uint16_t at = input_queue_tail;
  input_queue_key(input_point_code);
  uint16_t buttons;
  INPUT_POINT& p = input_points[at];
  pc::mouse_position(&buttons, &p.x, &p.y);
  p.kind = kind;
}

}  // namespace

void input_mouse_event(uint16_t mask) {
  // In this branch the motion bit is ignored, so direct pointing leaves the accumulators alone.
  // With no pointing code set, the event is handled below like any other.
  if ((mask & pc::mouse_placed) && input_point_code) {
    [[maybe_unused]] pc::IrqGuard guard;
    // The press stands for the left button; a release or the right button is as ever.
    if (mask & 0x02) {
      queue_point(input_press);
    } else if (!(mask & 0x1E)) {
      queue_point(input_move);
    }
    if (mask & 0x04) input_queue_key(input_lmb_release);
    if (mask & 0x08) input_queue_key(input_rmb_press);
    if (mask & 0x10) input_queue_key(input_rmb_release);
    return;
  }
  {
    [[maybe_unused]] pc::IrqGuard guard;
    if (mask & 0x02) input_queue_key(input_lmb_press);
    if (mask & 0x04) input_queue_key(input_lmb_release);
    if (mask & 0x08) input_queue_key(input_rmb_press);
    if (mask & 0x10) input_queue_key(input_rmb_release);
  }
  if (mask & 0x01) {
    int16_t dx, dy;
    pc::mouse_motion(&dx, &dy);
    [[maybe_unused]] pc::IrqGuard guard;
    input_x_pos = int16_t(input_x_pos + dx);
    input_y_pos = int16_t(input_y_pos - dy);  // mouse forward is up
    vertical_steps();
    horizontal_steps();
  }
}
