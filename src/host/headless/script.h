// The headless host's script: one command a line, `#` starts a comment.
//
//   wait N               N timer ticks of virtual time pass while the program runs
//   key NAME...          press and release each key in turn
//   type TEXT            the rest of the line, character by character, as `key` types it
//   hold NAME            only the make code; release NAME: only the break code
//   mouse DX DY          motion in mickeys, right and down positive
//   click left|right     press and release a mouse button
//   press left|right     release left|right: one half of a click
//   point X Y            direct pointing: the pointer moves to pixel (X, Y) of the mode
//   tap X Y              direct pointing: press and release the left button at (X, Y)
//   touch X Y            a finger lands at pixel (X, Y) and aims there (run/touch.h): a
//                        move, no button; a second `touch` before `lift` is a second
//                        finger, which spoils the gesture
//   drag X Y             the first finger slides to (X, Y): a move while it is on the picture
//   lift                 every finger lifts: where the first one is, a press and release if
//                        it is on the picture and the gesture was not spoilt, else nothing
//   snap FILE            the screen as shown now, as an RGB PNG: a new file of the current
//                        directory, a plain name ending in .png (run/untrusted.h)
//
// NAME is a letter (upper case: with shift), a digit, any other printable character (typed
// as a US keyboard types it), or one of: space enter backspace tab escape up down left
// right home end pgup pgdn ins del f1..f12 kp0..kp9 kpdot kpplus kpminus kpstar kpslash
// kpenter lshift rshift. `#` can be typed only with `type`, where the whole rest of the
// line is text. `release left` and `release right` release the arrow key when that key is
// held by `hold` and the mouse button is not pressed, else the mouse button.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Command {
  enum Kind : uint8_t {
    wait,
    scan_code,
    mouse_motion,
    mouse_button,
    mouse_point,
    touch_down,
    touch_move,
    touch_up,
    snap
  };
  Command(Kind k, int at) : kind(k), line(at) {}
  Kind kind;
  uint8_t code = 0;        // scan_code
  int8_t button = 0;       // mouse_button: 0 left, 1 right
  bool down = false;       // mouse_button
  int line;                // in the script text, from 1
  uint32_t ticks = 0;      // wait
  int16_t dx = 0, dy = 0;  // mouse_motion; mouse_point, touch_down, touch_move: the place
  uint8_t buttons = 0;     // mouse_point: the button events there (pc::post_mouse_point)
  std::string file;        // snap
};

// The most commands a script makes (a key is two to six): many hours of play, and memory
// that stays a few tens of MB.
constexpr size_t script_max_commands = size_t(1) << 20;

struct Script {
  std::vector<Command> commands;
};

// Parses the whole text. On a bad command (or a snapshot past max_snapshots, or a command
// past script_max_commands) returns false with *error = "line N: ..." and leaves *script
// as it was.
bool parse_script(const std::string& text, Script* script, std::string* error,
                  size_t max_snapshots = 256);

// A script text that parses to the same commands (their lines aside), one command a line,
// keys as `key`, `hold` and `release`. False when a scan code is no key of the language.
bool print_script(const Script& script, std::string* text);

}  // namespace host
