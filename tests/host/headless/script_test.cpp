// The script language: what each command sends, and the errors with their lines.
#include "host/headless/script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The scan codes of a script, as text: "2A 1E 9E AA".
std::string codes(const std::string& text) {
  host::Script s;
  std::string error;
  // A failure comes back in the same string as a result would, so both tables below are checked by
  // one comparison. The commands before the bad line don't show.
  if (!host::parse_script(text, &s, &error)) return "error " + error;
  std::string out;
  // snprintf cuts what doesn't fit: with "snap:" and the space, a file name has room for 57
  // characters.
  char buf[64];
  for (const host::Command& c : s.commands) {
    // A new kind of command needs its own case here; without one, buf would still hold the text of
    // the command before and add it a second time.
    switch (c.kind) {
      case host::Command::scan_code:
        // One byte per command, so an extended key such as up is two commands for the press, E0
        // and 48, and two for the release, E0 and C8.
        std::snprintf(buf, sizeof buf, "%02X ", c.code);
        break;
      case host::Command::mouse_button:
        std::snprintf(buf, sizeof buf, "%c%c ", c.button ? 'R' : 'L', c.down ? 'v' : '^');
        break;
      case host::Command::mouse_motion:
        std::snprintf(buf, sizeof buf, "m%d,%d ", c.dx, c.dy);
        break;
      case host::Command::mouse_point:
        // "point 10 20" makes one of these with 00; "tap 319 199" makes two at the same place,
        // first with 02 and then with 04.
        std::snprintf(buf, sizeof buf, "a%d,%d,%02X ", c.dx, c.dy, c.buttons);
        break;
      case host::Command::touch_down:
        std::snprintf(buf, sizeof buf, "t%d,%d ", c.dx, c.dy);
        break;
      case host::Command::touch_move:
        std::snprintf(buf, sizeof buf, "d%d,%d ", c.dx, c.dy);
        break;
      case host::Command::touch_up:
        std::snprintf(buf, sizeof buf, "lift ");
        break;
      case host::Command::wait:
        std::snprintf(buf, sizeof buf, "w%u ", c.ticks);
        break;
      case host::Command::snap:
        std::snprintf(buf, sizeof buf, "snap:%s ", c.file.c_str());
        break;
    }
    out += buf;
  }
  // Drops the space after the last item. The check matters because pop_back on an empty string is
  // undefined, and a script of comments alone gives one.
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(Script, CommandsBecomeScanCodesAndEvents) {
  // A release is the press code plus 80h, so 1E gives 9E, and a shifted character is wrapped in 2A
  // and AA. "left" is the mouse button after press, click and release, but the arrow key after
  // hold, and releasing it then lets go of the key. A # starts a comment after "wait 18" but is
  // typed as a character by "type".
  struct Case {
    const char* script;
    const char* expect;
  } cases[] = {
      {"key a", "1E 9E"},
      {"key A", "2A 1E 9E AA"},
      {"key 1 0", "02 82 0B 8B"},
      {"key ! ? ~ | , /", "2A 02 82 AA 2A 35 B5 AA 2A 29 A9 AA 2A 2B AB AA 33 B3 35 B5"},
      {"key up kp8", "E0 48 E0 C8 48 C8"},
      {"key kpenter enter kpslash kpstar", "E0 1C E0 9C 1C 9C E0 35 E0 B5 37 B7"},
      {"key f1 f10 f11 f12 escape", "3B BB 44 C4 57 D7 58 D8 01 81"},
      {"key space backspace tab del kpdot", "39 B9 0E 8E 0F 8F E0 53 E0 D3 53 D3"},
      {"type Hi #1", "2A 23 A3 AA 17 97 39 B9 2A 04 84 AA 02 82"},
      {"type", ""},
      {"hold lshift\nkey q\nrelease lshift", "2A 10 90 AA"},
      {"hold left\nrelease left", "E0 4B E0 CB"},
      {"press left\nhold left\nrelease left", "Lv E0 4B L^"},
      {"release right", "R^"},
      {"click right\nmouse -3 40", "Rv R^ m-3,40"},
      {"point 10 20\ntap 319 199", "a10,20,00 a319,199,02 a319,199,04"},
      {"touch 10 20\ndrag -1 300\ntouch 5 5\nlift", "t10,20 d-1,300 t5,5 lift"},
      {"  wait 18   # a second\nsnap out.png", "w18 snap:out.png"},
      {"# only a comment\n\n\r\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(codes(c.script), c.expect) << c.script;
}

TEST(Script, BadCommandsNameTheirLine) {
  struct Case {
    const char* script;
    const char* expect;
  } cases[] = {
      {"jump", "error line 1: unknown command 'jump'"},
      {"key a\n\nkey shift", "error line 3: key: unknown key 'shift'"},
      {"key", "error line 1: key: expected key names"},
      {"wait", "error line 1: wait: expected a number of ticks"},
      {"wait -1", "error line 1: wait: expected a number of ticks"},
      {"wait 3x", "error line 1: wait: expected a number of ticks"},
      {"wait 03", "error line 1: wait: expected a number of ticks"},
      {"wait +3", "error line 1: wait: expected a number of ticks"},
      {"mouse 1 -0", "error line 1: mouse: expected DX DY in mickeys"},
      {"mouse 1", "error line 1: mouse: expected DX DY in mickeys"},
      {"mouse 1 40000", "error line 1: mouse: expected DX DY in mickeys"},
      {"click middle", "error line 1: click: expected left or right"},
      {"point 5", "error line 1: point: expected X Y in pixels"},
      {"tap 5 x", "error line 1: tap: expected X Y in pixels"},
      {"touch 5 40000", "error line 1: touch: expected X Y in pixels"},
      {"drag 5", "error line 1: drag: expected X Y in pixels"},
      {"lift 5 5", "error line 1: lift: expected nothing after it"},
      {"snap", "error line 1: snap: expected one file name"},
      {"type caf\xc3\xa9", "error line 1: type: cannot type character -61"},
      {"hold", "error line 1: hold: expected one name"},
      {"\f ", "error line 1: unknown command '\f'"},  // a verb that is no word
  };
  for (const Case& c : cases) EXPECT_EQ(codes(c.script), c.expect) << c.script;
}

}  // namespace
