/*
 * Translates between script text and the command list of a headless run, in both directions.
 * Parsing goes line by line into a private Script, which replaces the caller's only when the whole
 * text is good; keys become raw scan codes. Printing walks the list back and joins scan codes into
 * key words. Both directions track the held keys and the pressed mouse buttons, because the
 * meaning of `release left` depends on them, so a change to the rule on one side needs the same
 * change on the other.
 */
#include "host/headless/script.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "pc/pc.h"
#include "record/recording.h"
#include "run/numbers.h"
#include "run/pckeys.h"
#include "run/untrusted.h"

namespace host {
namespace {

// A key of a script, and whether it takes Shift.
struct Key {
  PcKey key;
  bool shift;
};

constexpr uint8_t lshift = 0x2A;

// A character of the US layout: the key of the keyboard BIOS that gives it.
bool char_key(char c, Key* key) {
  // The cast through uint8_t keeps a byte of 0x80 or more in 128 to 255; a signed char would widen
  // to a huge char32_t instead.
  return typing_key(char32_t(uint8_t(c)), &key->key, &key->shift);
}

bool find_key(const std::string& name, Key* key) {
  // One character is looked up as it is typed, so `A` asks for Shift and `a` does not. Longer
  // names come from the table and carry no Shift.
  if (name.size() == 1) return char_key(name[0], key);
  const NamedKey* n = named_by_script(name);
  if (!n) return false;
  *key = {n->key, false};
  return true;
}

// Appends the commands of each line to the Script it was given. The held keys, pressed buttons and
// snapshot count carry over between lines, so one Parser has to see all lines of a script in
// order.
class Parser {
 public:
  Parser(Script* script, std::string* error, size_t max_snapshots)
      : script_(*script), error_(*error), max_snapshots_(max_snapshots) {}

  bool line(int number, const std::string& text);

 private:
  // Gives false so that a caller can report and leave in one statement.
  bool fail(const std::string& why) {
    std::ostringstream s;
    s << "line " << line_ << ": " << why;
    error_ = s.str();
    return false;
  }
  void scan(uint8_t code) {
    Command c(Command::scan_code, line_);
    c.code = code;
    script_.commands.push_back(c);
  }
  void scan(const ScanCodes& codes) {
    for (int i = 0; i < codes.count; ++i) scan(codes.code[i]);
  }
  void make(const Key& k) { scan(make_codes(k.key)); }
  void brk(const Key& k) { scan(break_codes(k.key)); }
  void stroke(const Key& k) {
    if (k.shift) scan(lshift);
    make(k);
    brk(k);
    // A break code is the make code with bit 7 set: 0x2A becomes 0xAA. Shift encloses the key,
    // going down before it and up after it.
    if (k.shift) scan(lshift | 0x80);
  }
  // Keeps pressed_ in step with the commands made, so that after `click left` the button counts as
  // up again.
  void button(int b, bool down) {
    Command c(Command::mouse_button, line_);
    c.button = int8_t(b);
    c.down = down;
    script_.commands.push_back(c);
    if (down)
      pressed_.insert(b);
    else
      pressed_.erase(b);
  }
  static int button_name(const std::string& s) { return s == "left" ? 0 : s == "right" ? 1 : -1; }

  Script& script_;
  std::string& error_;
  size_t max_snapshots_, snapshots_ = 0;
  int line_ = 0;
  std::set<std::string> held_;  // keys held by `hold`
  std::set<int> pressed_;       // mouse buttons pressed by `press`
};

bool Parser::line(int number_, const std::string& raw) {
  line_ = number_;
  std::string text = raw;
  // getline removes only the newline, so text with CR LF line ends still has the CR here.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos || text[start] == '#') return true;
  size_t verb_end = text.find_first_of(" \t", start);
  std::string verb = text.substr(start, verb_end - start);

  if (verb == "type") {
    // Only one blank after the verb is dropped: with two spaces, `type  a` types a space and then
    // a. This verb returns before comments are cut off below, so a `#` is typed too.
    std::string rest = verb_end == std::string::npos ? "" : text.substr(verb_end + 1);
    for (char c : rest) {
      Key k;
      if (!char_key(c, &k)) return fail("type: cannot type character " + std::to_string(int(c)));
      stroke(k);
    }
    return true;
  }

  // The cut falls at the first `#` even inside a word: `key a#b` strokes only a. Without a `#`,
  // npos - start still reaches past the end and substr takes the whole rest.
  std::istringstream words(text.substr(start, text.find('#', start) - start));
  std::vector<std::string> args;
  for (std::string w; words >> w;) args.push_back(w);
  // The verb ends at a blank; the words also at other white space, so there may be none.
  if (!args.empty()) args.erase(args.begin());

  if (verb == "wait") {
    uint64_t n;
    if (args.size() != 1 || !parse_unsigned(args[0], UINT32_MAX, &n))
      return fail("wait: expected a number of ticks");
    Command c(Command::wait, line_);
    c.ticks = uint32_t(n);
    script_.commands.push_back(c);
  } else if (verb == "key") {
    if (args.empty()) return fail("key: expected key names");
    for (const std::string& a : args) {
      Key k;
      // Strokes of the names before an unknown one are already in the list; they are dropped with
      // it, since parse_script hands nothing over after a failure.
      if (!find_key(a, &k)) return fail("key: unknown key '" + a + "'");
      stroke(k);
    }
  } else if (verb == "hold" || verb == "release") {
    if (args.size() != 1) return fail(verb + ": expected one name");
    const std::string& a = args[0];
    int b = button_name(a);
    bool down = verb == "hold";
    // The button is meant unless the arrow is held and the button is up. After `hold left` and
    // `press left`, the first `release left` lets go of the button and the second falls through to
    // the arrow key.
    if (!down && b >= 0 && (pressed_.count(b) || !held_.count(a))) {
      button(b, false);
      return true;
    }
    Key k;
    if (!find_key(a, &k)) return fail(verb + ": unknown key '" + a + "'");
    if (down) {
      make(k);
      held_.insert(a);
    } else {
      brk(k);
      held_.erase(a);
    }
  } else if (verb == "press" || verb == "click") {
    // A wrong number of arguments also gives -1, so one test covers both errors.
    int b = args.size() == 1 ? button_name(args[0]) : -1;
    if (b < 0) return fail(verb + ": expected left or right");
    button(b, true);
    if (verb == "click") button(b, false);
  } else if (verb == "mouse") {
    int64_t dx, dy;
    if (args.size() != 2 || !parse_signed(args[0], INT16_MIN, INT16_MAX, &dx) ||
        !parse_signed(args[1], INT16_MIN, INT16_MAX, &dy))
      return fail("mouse: expected DX DY in mickeys");
    Command c(Command::mouse_motion, line_);
    c.dx = int16_t(dx);
    c.dy = int16_t(dy);
    script_.commands.push_back(c);
  } else if (verb == "point" || verb == "tap" || verb == "touch" || verb == "drag") {
    int64_t x, y;
    if (args.size() != 2 || !parse_signed(args[0], INT16_MIN, INT16_MAX, &x) ||
        !parse_signed(args[1], INT16_MIN, INT16_MAX, &y))
      return fail(verb + ": expected X Y in pixels");
    Command c(verb == "touch"  ? Command::touch_down
              : verb == "drag" ? Command::touch_move
                               : Command::mouse_point,
              line_);
    c.dx = int16_t(x);
    c.dy = int16_t(y);
    // A tap is two commands at one place: a copy with the press goes in here, then c is changed to
    // the release and added by the shared line below.
    if (verb == "tap") {
      c.buttons = uint8_t(pc::mouse_button_bit(0, true));
      script_.commands.push_back(c);
      c.buttons = uint8_t(pc::mouse_button_bit(0, false));
    }
    script_.commands.push_back(c);
  } else if (verb == "lift") {
    if (!args.empty()) return fail("lift: expected nothing after it");
    script_.commands.push_back(Command(Command::touch_up, line_));
  } else if (verb == "snap") {
    if (args.size() != 1) return fail("snap: expected one file name");
    // Checking the name while parsing stops a run before it starts, not halfway through at the
    // snapshot.
    std::string why = snapshot_name_refused(args[0]);
    if (!why.empty()) return fail("snap: " + escape(args[0]) + ": " + why);
    // The limit itself is allowed: with 256, the 257th `snap` fails.
    if (++snapshots_ > max_snapshots_)
      return fail("snap: more than " + std::to_string(max_snapshots_) + " snapshots");
    Command c(Command::snap, line_);
    c.file = args[0];
    script_.commands.push_back(c);
  } else {
    return fail("unknown command '" + verb + "'");
  }
  return true;
}

}  // namespace

bool parse_script(const std::string& text, Script* script, std::string* error,
                  size_t max_snapshots) {
  Script parsed;
  Parser parser(&parsed, error, max_snapshots);
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    if (!parser.line(++number, line)) return false;
    // Tested once per line, so a long `type` line can take the private list past the limit before
    // the parse stops.
    if (parsed.commands.size() > script_max_commands) {
      *error = "line " + std::to_string(number) + ": more than " +
               std::to_string(script_max_commands) + " commands";
      return false;
    }
  }
  *script = std::move(parsed);
  return true;
}

namespace {

// The name of the key of a make code (without bit 7), as find_key takes it.
std::string key_name(uint8_t code, bool extended) {
  // 0x39 lies outside the character range below, so the space bar is named here; a bare blank
  // could not be read back as a word.
  if (!extended && code == 0x39) return "space";
  // Shift is not folded into the name: a typed `A` prints as `hold lshift`, `key a`, `release
  // lshift`.
  if (!extended && code >= 0x02 && code <= 0x35 && pc::us_layout_char(code, false))
    return std::string(1, pc::us_layout_char(code, false));
  PcKey key = extended ? PcKey(key_e0 | code) : PcKey(code);
  for (const NamedKey& n : named_keys())
    if (n.key == key && !n.script.empty()) return std::string(n.script);
  // An empty name means the language has no word for the key, and print then gives up.
  return "";
}

// Prints scan codes as keys. `release left` (and `right`) gives the arrow's break code only
// while the arrow is held by `hold` and the button is up, else it releases the button; the
// printer keeps the same state as the parser and picks its words so that each line means
// what the command did.
class Printer {
 public:
  explicit Printer(const Script& s) : c_(s.commands) {}
  bool print(std::string* text);

 private:
  // One make or break, with a 0xE0 prefix folded in: the commands 0xE0 and 0xCB give code 0x4B,
  // extended, not down. The other fields mean nothing while ok is false.
  struct Stroke {
    bool ok = false;
    uint8_t code = 0;  // without bit 7
    bool extended = false, down = false;
    size_t next = 0;  // the command after it
  };
  Stroke stroke_at(size_t i) const {
    Stroke s;
    if (i < c_.size() && c_[i].kind == Command::scan_code && c_[i].code == 0xE0) {
      s.extended = true;
      i++;
    }
    // A prefix with no ordinary scan code right after it is not a stroke, so ok stays false.
    if (i >= c_.size() || c_[i].kind != Command::scan_code || c_[i].code == 0xE0) return s;
    s.ok = true;
    s.code = c_[i].code & 0x7F;
    s.down = !(c_[i].code & 0x80);
    s.next = i + 1;
    return s;
  }
  static bool same_key(const Stroke& a, const Stroke& b) {
    return a.ok && b.ok && a.code == b.code && a.extended == b.extended;
  }
  static int arrow_button(const std::string& name) {
    return name == "left" ? 0 : name == "right" ? 1 : -1;
  }
  bool held_until_needed(size_t from, const std::string& arrow, int b) const;

  // Refers to the caller's list, which must stay alive and unchanged while printing.
  const std::vector<Command>& c_;
  std::set<std::string> held_;
  bool pressed_[2] = {false, false};
};

// After a make and break of the arrow of button b at once, whether the arrow should stay
// held: true unless the next command that depends on it is a release of the button while
// it is up, which `release` gives only when the arrow is not held.
bool Printer::held_until_needed(size_t from, const std::string& arrow, int b) const {
  // A copy, because this only looks ahead and the printer's own state must not move.
  bool pressed = pressed_[b];
  for (size_t i = from; i < c_.size();) {
    const Command& c = c_[i];
    if (c.kind == Command::mouse_button && c.button == b) {
      if (!c.down && !pressed) return false;
      pressed = c.down;
    }
    if (c.kind != Command::scan_code) {
      i++;
      continue;
    }
    Stroke s = stroke_at(i);
    // print gives up at such a code when it gets there, so the answer makes no difference.
    if (!s.ok) return true;
    if (key_name(s.code, s.extended) == arrow) {
      Stroke t = stroke_at(s.next);
      // A lone break can be written only while the arrow is held, and a lone make sets the state
      // afresh, so both end the search with true. A make and break at once settles nothing and is
      // stepped over.
      if (!s.down || !(t.ok && !t.down && same_key(s, t))) return true;
      i = t.next;
      continue;
    }
    i = s.next;
  }
  return true;
}

// Sets *text only at the end, so a script that cannot be printed leaves it as it was.
bool Printer::print(std::string* text) {
  std::ostringstream out;
  for (size_t i = 0; i < c_.size();) {
    const Command& c = c_[i];
    switch (c.kind) {
      case Command::wait:
        out << "wait " << c.ticks << "\n";
        i++;
        continue;
      case Command::mouse_motion:
        out << "mouse " << c.dx << " " << c.dy << "\n";
        i++;
        continue;
      case Command::mouse_button:
        // Other buttons have no word, and would index outside pressed_.
        if (c.button < 0 || c.button > 1) return false;
        // With the arrow held and the button up, `release` would be read back as the arrow key,
        // and no other wording exists.
        if (!c.down && !pressed_[c.button] && held_.count(c.button ? "right" : "left"))
          return false;
        out << (c.down ? "press " : "release ") << (c.button ? "right" : "left") << "\n";
        pressed_[c.button] = c.down;
        i++;
        continue;
      case Command::mouse_point:
        if (c.buttons == 0) {
          out << "point " << c.dx << " " << c.dy << "\n";
          i++;
          continue;
        }
        // The only button events with a spelling are those of `tap`: a left press followed
        // directly by its release at the same place. The pair is consumed together.
        if (c.buttons != pc::mouse_button_bit(0, true) || i + 1 >= c_.size() ||
            c_[i + 1].kind != Command::mouse_point || c_[i + 1].dx != c.dx ||
            c_[i + 1].dy != c.dy || c_[i + 1].buttons != pc::mouse_button_bit(0, false))
          return false;
        out << "tap " << c.dx << " " << c.dy << "\n";
        i += 2;
        continue;
      case Command::touch_down:
      case Command::touch_move:
        out << (c.kind == Command::touch_down ? "touch " : "drag ") << c.dx << " " << c.dy << "\n";
        i++;
        continue;
      case Command::touch_up:
        out << "lift\n";
        i++;
        continue;
      case Command::snap:
        // Such a name would not be read back as exactly one word.
        if (c.file.empty() || c.file.find_first_of(" \t\n\v\f\r#") != std::string::npos)
          return false;
        out << "snap " << c.file << "\n";
        i++;
        continue;
      case Command::scan_code:
        break;
    }
    const Stroke s = stroke_at(i);
    const std::string name = s.ok ? key_name(s.code, s.extended) : "";
    if (name.empty()) return false;
    const int b = arrow_button(name);
    const Stroke t = stroke_at(s.next);
    // `key left` leaves the held state alone, while `hold left` and `release left` end with the
    // arrow not held. Take make, make, break of the left arrow, then a release of the button that
    // is already up: the first prints `hold left`, and joining the next two as `key left` would
    // keep the arrow held and make the last unprintable.
    if (s.down && t.ok && !t.down && same_key(s, t) &&
        (b < 0 || pressed_[b] || held_until_needed(t.next, name, b))) {
      out << "key " << name << "\n";
      i = t.next;
      continue;
    }
    if (s.down) {
      held_.insert(name);
    } else {
      // For an arrow, `release` means the key only while it is held and the button is up; in any
      // other state the line would release the button.
      if (b >= 0 && (pressed_[b] || !held_.count(name))) return false;
      held_.erase(name);
    }
    out << (s.down ? "hold " : "release ") << name << "\n";
    i = s.next;
  }
  *text = out.str();
  return true;
}

}  // namespace

bool print_script(const Script& script, std::string* text) {
  return Printer(script).print(text);
}

}  // namespace host
