#include "host/headless/script.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>

#include "pc/pc.h"

namespace host {
namespace {

// A key as the keyboard sends it: set-1 make code, E0h prefix, shift needed.
struct Key {
  uint8_t code;
  bool extended;
  bool shift;
};

constexpr uint8_t lshift = 0x2A;

struct Named {
  const char* name;
  uint8_t code;
  bool extended;
};

constexpr Named named_keys[] = {
    {"space", 0x39, false},   {"enter", 0x1C, false},  {"backspace", 0x0E, false},
    {"tab", 0x0F, false},     {"escape", 0x01, false}, {"up", 0x48, true},
    {"down", 0x50, true},     {"left", 0x4B, true},    {"right", 0x4D, true},
    {"home", 0x47, true},     {"end", 0x4F, true},     {"pgup", 0x49, true},
    {"pgdn", 0x51, true},     {"ins", 0x52, true},     {"del", 0x53, true},
    {"f1", 0x3B, false},      {"f2", 0x3C, false},     {"f3", 0x3D, false},
    {"f4", 0x3E, false},      {"f5", 0x3F, false},     {"f6", 0x40, false},
    {"f7", 0x41, false},      {"f8", 0x42, false},     {"f9", 0x43, false},
    {"f10", 0x44, false},     {"f11", 0x57, false},    {"f12", 0x58, false},
    {"kp0", 0x52, false},     {"kp1", 0x4F, false},    {"kp2", 0x50, false},
    {"kp3", 0x51, false},     {"kp4", 0x4B, false},    {"kp5", 0x4C, false},
    {"kp6", 0x4D, false},     {"kp7", 0x47, false},    {"kp8", 0x48, false},
    {"kp9", 0x49, false},     {"kpdot", 0x53, false},  {"kpplus", 0x4E, false},
    {"kpminus", 0x4A, false}, {"kpstar", 0x37, false}, {"kpslash", 0x35, true},
    {"kpenter", 0x1C, true},  {"lshift", 0x2A, false}, {"rshift", 0x36, false},
};

// A character of the US layout: the key of the keyboard BIOS that gives it.
bool char_key(char c, Key* key) {
  if (c == ' ') {
    *key = {0x39, false, false};
    return true;
  }
  for (uint8_t code = 0x02; c && code <= 0x35; ++code) {
    bool shift = pc::us_layout_char(code, true) == c;
    if (shift || pc::us_layout_char(code, false) == c) {
      *key = {code, false, shift};
      return true;
    }
  }
  return false;
}

bool find_key(const std::string& name, Key* key) {
  if (name.size() == 1) return char_key(name[0], key);
  for (const Named& n : named_keys) {
    if (name == n.name) {
      *key = {n.code, n.extended, false};
      return true;
    }
  }
  return false;
}

class Parser {
 public:
  Parser(Script* script, std::string* error) : script_(*script), error_(*error) {}

  bool line(int number, const std::string& text);

 private:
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
  void make(const Key& k) {
    if (k.extended) scan(0xE0);
    scan(k.code);
  }
  void brk(const Key& k) {
    if (k.extended) scan(0xE0);
    scan(uint8_t(k.code | 0x80));
  }
  void stroke(const Key& k) {
    if (k.shift) scan(lshift);
    make(k);
    brk(k);
    if (k.shift) scan(lshift | 0x80);
  }
  void button(int b, bool down) {
    Command c(Command::mouse_button, line_);
    c.button = b;
    c.down = down;
    script_.commands.push_back(c);
    if (down)
      pressed_.insert(b);
    else
      pressed_.erase(b);
  }
  static int button_name(const std::string& s) { return s == "left" ? 0 : s == "right" ? 1 : -1; }
  // 64-bit, so that every tick count fits also where long has 32 bits.
  static bool number(const std::string& s, int64_t lo, int64_t hi, int64_t* out);

  Script& script_;
  std::string& error_;
  int line_ = 0;
  std::set<std::string> held_;  // keys held by `hold`
  std::set<int> pressed_;       // mouse buttons pressed by `press`
};

bool Parser::number(const std::string& s, int64_t lo, int64_t hi, int64_t* out) {
  if (s.empty()) return false;
  char* end;
  errno = 0;
  long long v = std::strtoll(s.c_str(), &end, 10);
  if (*end || errno || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool Parser::line(int number_, const std::string& raw) {
  line_ = number_;
  std::string text = raw;
  if (!text.empty() && text.back() == '\r') text.pop_back();
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos || text[start] == '#') return true;
  size_t verb_end = text.find_first_of(" \t", start);
  std::string verb = text.substr(start, verb_end - start);

  if (verb == "type") {
    std::string rest = verb_end == std::string::npos ? "" : text.substr(verb_end + 1);
    for (char c : rest) {
      Key k;
      if (!char_key(c, &k)) return fail("type: cannot type character " + std::to_string(int(c)));
      stroke(k);
    }
    return true;
  }

  std::istringstream words(text.substr(start, text.find('#', start) - start));
  std::vector<std::string> args;
  for (std::string w; words >> w;) args.push_back(w);
  args.erase(args.begin());

  if (verb == "wait") {
    int64_t n;
    if (args.size() != 1 || !number(args[0], 0, UINT32_MAX, &n))
      return fail("wait: expected a number of ticks");
    Command c(Command::wait, line_);
    c.ticks = uint32_t(n);
    script_.commands.push_back(c);
  } else if (verb == "key") {
    if (args.empty()) return fail("key: expected key names");
    for (const std::string& a : args) {
      Key k;
      if (!find_key(a, &k)) return fail("key: unknown key '" + a + "'");
      stroke(k);
    }
  } else if (verb == "hold" || verb == "release") {
    if (args.size() != 1) return fail(verb + ": expected one name");
    const std::string& a = args[0];
    int b = button_name(a);
    bool down = verb == "hold";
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
    int b = args.size() == 1 ? button_name(args[0]) : -1;
    if (b < 0) return fail(verb + ": expected left or right");
    button(b, true);
    if (verb == "click") button(b, false);
  } else if (verb == "mouse") {
    int64_t dx, dy;
    if (args.size() != 2 || !number(args[0], INT16_MIN, INT16_MAX, &dx) ||
        !number(args[1], INT16_MIN, INT16_MAX, &dy))
      return fail("mouse: expected DX DY in mickeys");
    Command c(Command::mouse_motion, line_);
    c.dx = int16_t(dx);
    c.dy = int16_t(dy);
    script_.commands.push_back(c);
  } else if (verb == "snap") {
    if (args.size() != 1) return fail("snap: expected one file name");
    Command c(Command::snap, line_);
    c.file = args[0];
    script_.commands.push_back(c);
  } else {
    return fail("unknown command '" + verb + "'");
  }
  return true;
}

}  // namespace

bool parse_script(const std::string& text, Script* script, std::string* error) {
  script->commands.clear();
  Parser parser(script, error);
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    if (!parser.line(++number, line)) return false;
  }
  return true;
}

}  // namespace host
