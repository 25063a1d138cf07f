/*
 * Splits the command line into host options, which begin with two dashes, and arguments passed on
 * to the program. An option is matched by its name and by whether an `=` follows, so a known name
 * in a form it does not take is reported as unknown. Values can be stored before they are found
 * bad, so after a false return *o may be partly changed.
 */
#include "host/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

const char* const usage =
    "usage: tavo [--scale=N] [--fullscreen] [--headless] [--script=FILE] [--max-ticks=N] "
    "[--clock=N] "
    "[--card=svga|novesa|gran64k|winaonly|novga] [--dos-version=M.mm] [--no-mouse] "
    "[--no-kbd-intercept] [--fail-alloc=N] [--data-dir[=DIR]] [--record=FILE] "
    "[--replay=FILE] [--replay-speed=N] [game switches]\n";

namespace {

bool number(const char* s, unsigned long long max, unsigned long long* out) {
  // strtoull accepts a minus and wraps, so -1 would become the largest value; a leading sign is
  // refused first.
  if (!*s || *s == '-' || *s == '+') return false;
  char* end;
  // strtoull sets errno on overflow but does not clear it on success, so an older error would be
  // taken for its own.
  errno = 0;
  unsigned long long v = std::strtoull(s, &end, 10);
  if (*end || errno || v > max) return false;
  *out = v;
  return true;
}

// "3.30" gives 3 and 30; one digit after the point counts as tens: "3.3" is 3.30.
bool dos_version(const char* s, uint8_t* major, uint8_t* minor) {
  const char* dot = std::strchr(s, '.');
  if (!dot) return false;
  std::string m(s, dot);
  std::string n(dot + 1);
  unsigned long long a, b;
  // The length of n counts as well as its value: 3.3 and 3.03 both give b = 3, and only the first
  // is multiplied to 30. number refuses an empty part before the point.
  if (n.empty() || n.size() > 2 || !number(m.c_str(), 255, &a) || !number(n.c_str(), 99, &b))
    return false;
  *major = uint8_t(a);
  *minor = uint8_t(n.size() == 1 ? b * 10 : b);
  return true;
}

}  // namespace

bool parse_options(int argc, char** argv, Options* o, std::vector<char*>* rest,
                   std::string* error) {
  rest->clear();
  // *rest keeps the shape of argv, program name first. It holds the same pointers and no copies,
  // so argv must outlive it.
  if (argc > 0) rest->push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strncmp(a, "--", 2) != 0) {
      rest->push_back(argv[i]);
      continue;
    }
    const char* eq = std::strchr(a, '=');
    std::string name = eq ? std::string(a, eq) : std::string(a);
    const char* value = eq ? eq + 1 : nullptr;
    unsigned long long n = 0;
    bool ok = true;
    if (name == "--headless" && !value) {
      o->headless = true;
    } else if (name == "--fullscreen" && !value) {
      o->fullscreen = true;
    } else if (name == "--scale" && value) {
      ok = number(value, 64, &n) && n > 0;
      o->scale = int(n);
    } else if (name == "--no-mouse" && !value) {
      o->config.mouse = false;
    } else if (name == "--no-kbd-intercept" && !value) {
      o->config.kbd_intercept = false;
    } else if (name == "--script" && value) {
      o->script = value;
      ok = *value != 0;
    } else if (name == "--data-dir") {
      // A bare --data-dir stores an empty name, which enter_data_dir takes as the default folder;
      // an `=` with nothing after it is refused.
      o->data_dir = value ? value : "";
      ok = !value || *value;
    } else if (name == "--max-ticks" && value) {
      ok = number(value, ~0ull, &n);
      o->headless_options.max_ticks = n;
    } else if (name == "--clock" && value) {
      ok = number(value, HeadlessHost::ticks_per_day - 1, &n);
      o->headless_options.clock = uint32_t(n);
    } else if (name == "--fail-alloc" && value) {
      ok = number(value, 1u << 30, &n);
      o->config.fail_alloc = int(n);
    } else if (name == "--dos-version" && value) {
      ok = dos_version(value, &o->config.dos_major, &o->config.dos_minor);
    } else if (name == "--card" && value) {
      pc::Card card;
      ok = pc::parse_card(value, &card);
      if (ok) o->config.card = pc::card_profile(card);
    } else if ((name == "--record" || name == "--replay") && value) {
      (name == "--record" ? o->record : o->replay) = value;
      ok = *value != 0;
    } else if (name == "--replay-speed" && value) {
      ok = number(value, 64, &n);
      o->replay_speed = int(n);
    } else {
      *error = std::string("unknown option ") + a;
      return false;
    }
    if (!ok) {
      *error = std::string("bad value in ") + a;
      return false;
    }
  }
  // Tested after the loop, so the order of the two options does not matter.
  if (!o->record.empty() && !o->replay.empty()) {
    *error = "--record and --replay exclude each other";
    return false;
  }
  return true;
}

}  // namespace host
