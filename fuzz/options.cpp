// The command line up to the start of the game: host options, the machine they describe,
// the game's switches and the mode dialogue. The input is the arguments, each ended by a 0
// byte, then the console input. A refused command line leaves the options as they were;
// options taken print back to arguments that give the same options.
#include "run/options.h"

#include <cctype>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "game/settings.h"
#include "gfx/gfx.h"
#include "pc/pc.h"
#include "record/recording.h"
#include "shell/main.h"
#include "shell/modesel.h"
#include "support/machine.h"

namespace {

// Flattens a card profile into one string, so that two profiles compare with ==. The modes are
// printed in list order, so the same modes in another order count as a difference.
std::string describe(const pc::CardProfile& c) {
  std::ostringstream s;
  s << c.vga << c.vesa;
  for (const pc::VesaMode& m : c.modes)
    s << " " << m.number << ":" << m.width << "x" << m.height << "/" << m.pitch << "/" << int(m.bpp)
      << "/" << m.granularity_kb << "/" << int(m.win_a_attr) << int(m.win_b_attr);
  return s.str();
}

// The checks below compare options only through this text, so a field missing here goes unchecked.
// A new option needs a place both here and in arguments(). An absent data directory prints as none
// and an empty one as '', which keeps the two apart.
std::string describe(const host::Options& o) {
  std::ostringstream s;
  s << o.help << o.version << o.headless << o.fullscreen << " console '" << o.console << "' "
    << o.config.keyboard_console << " scale " << o.scale << " script '" << o.script << "' ticks "
    << o.headless_options.max_ticks << " clock " << o.headless_options.clock << " dos "
    << int(o.config.dos_major) << "." << int(o.config.dos_minor) << " " << o.config.mouse
    << o.config.kbd_intercept << " alloc " << o.config.fail_alloc << " card "
    << describe(o.config.card) << " data " << (o.data_dir ? "'" + *o.data_dir + "'" : "none")
    << " record '" << o.record << "' replay '" << o.replay << "' at " << o.replay_speed
    << " verify '" << o.verify << "'";
  return s.str();
}

// The options as arguments; the card by the name of its profile.
std::vector<std::string> arguments(const host::Options& o) {
  // Element 0 stands for the program name, as in a real argv.
  std::vector<std::string> a = {"tavo"};
  if (o.help) a.push_back("--help");
  if (o.version) a.push_back("--version");
  if (o.headless) a.push_back("--headless");
  if (!o.console.empty()) a.push_back("--console=" + o.console);
  if (o.fullscreen) a.push_back("--fullscreen");
  if (o.scale) a.push_back("--scale=" + std::to_string(o.scale));
  if (!o.script.empty()) a.push_back("--script=" + o.script);
  if (!o.record.empty()) a.push_back("--record=" + o.record);
  if (!o.replay.empty()) a.push_back("--replay=" + o.replay);
  if (!o.verify.empty()) a.push_back("--verify=" + o.verify);
  a.push_back("--replay-speed=" + std::to_string(o.replay_speed));
  // An empty but present directory is passed as the bare option; leaving it out would lose the
  // difference from no directory at all.
  if (o.data_dir) a.push_back(o.data_dir->empty() ? "--data-dir" : "--data-dir=" + *o.data_dir);
  a.push_back("--max-ticks=" + std::to_string(o.headless_options.max_ticks));
  a.push_back("--clock=" + std::to_string(o.headless_options.clock));
  char version[16];
  // The minor number takes two digits: major 5, minor 0 gives 5.00, and major 3, minor 3 gives
  // 3.03, not 3.3, which could be read as 30.
  std::snprintf(version, sizeof version, "%d.%02d", o.config.dos_major, o.config.dos_minor);
  a.push_back(std::string("--dos-version=") + version);
  if (!o.config.mouse) a.push_back("--no-mouse");
  if (!o.config.kbd_intercept) a.push_back("--no-kbd-intercept");
  a.push_back("--fail-alloc=" + std::to_string(o.config.fail_alloc));
  a.push_back("--card=" + host::card_name(o.config.card));
  return a;
}

// A console on the keyboard gets the console input typed: letters, digits, Enter and
// Backspace.
std::string typed(const std::string& console) {
  // Builds a headless script with a one-tick wait after each key: "a", "-" and a newline become
  // key a, wait 1, key enter, wait 1. Characters outside the set, such as the "-", add nothing.
  std::string script;
  for (char c : console) {
    std::string key = c == '\n' || c == '\r'                        ? "enter"
                      : c == '\b'                                   ? "backspace"
                      : std::isalnum(static_cast<unsigned char>(c)) ? std::string(1, c)
                                                                    : "";
    if (!key.empty()) script += "key " + key + "\nwait 1\n";
  }
  return script;
}

// The argv pointers lead into the strings of args, and the caller compares those in rest by
// address. So args must outlive rest and must not be changed while rest is in use.
bool parse(std::vector<std::string>& args, host::Options* o, std::vector<char*>* rest,
           std::string* error) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return host::parse_options(int(argv.size()), argv.data(), o, rest, error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args = {"tavo"};
  std::string console;
  // The bytes a, 0, b, 0, x, y give the arguments a and b and the console input xy. Without a 0
  // byte the whole input is console text. No argument can hold a 0, so each survives as a C
  // string.
  for (size_t i = 0; i < size; i++) {
    if (data[i] == 0) {
      args.push_back(console);
      console.clear();
    } else {
      console += char(data[i]);
    }
  }

  host::Options options;
  // A marker that shows up in describe(), so a refusal that clears or overwrites the script is
  // noticed. The single null pointer in rest below serves the same purpose.
  options.script = "untouched";
  const std::string before = describe(options);
  std::vector<char*> rest = {nullptr};
  std::string error;
  if (!parse(args, &options, &rest, &error)) {
    FUZZ_CHECK(describe(options) == before && rest.size() == 1 && rest[0] == nullptr);
    int runs = 0;  // kinds of run asked for
    // Each kind counts once however often it is given: two --record= and one --replay= make 2
    // runs.
    for (const char* kind : {"--record=", "--replay=", "--verify="}) {
      bool asked = false;
      for (const std::string& a : args) asked |= a.rfind(kind, 0) == 0;
      runs += asked;
    }
    bool names_one = runs > 1 && error == "--record, --replay and --verify exclude each other";
    // Unless the error is the exclusion message, with at least two kinds present, it must quote in
    // full one of the arguments that begin with "--".
    for (size_t i = 1; i < args.size(); i++)
      names_one |= args[i].rfind("--", 0) == 0 &&
                   (error == "unknown option " + args[i] || error == "bad value in " + args[i]);
    FUZZ_CHECK(names_one);
    return 0;
  }
  FUZZ_CHECK(!rest.empty() && rest[0] == args[0].data());
  size_t k = 1;
  // The arguments without a leading "--" must come through in their order and as the same
  // pointers. The size check after the loop then rules out extra ones.
  for (size_t i = 1; i < args.size(); i++)
    if (args[i].rfind("--", 0) != 0) FUZZ_CHECK(k < rest.size() && rest[k++] == args[i].data());
  FUZZ_CHECK(k == rest.size());

  std::vector<std::string> again = arguments(options);
  host::Options reparsed;
  // If the first parse ended with an empty script, arguments() passes no --script, and the texts
  // match only if parsing clears this marker.
  reparsed.script = "untouched";
  std::vector<char*> ignored;
  FUZZ_CHECK(parse(again, &reparsed, &ignored, &error));
  FUZZ_CHECK(describe(reparsed) == describe(options));

  // The machine they describe, the game's switches, and the mode dialogue if asked for.
  test::Machine machine(options.config, options.config.keyboard_console ? typed(console) : "");
  machine.set_console_input(console);
  uint8_t major = 0, minor = 0;
  pc::dos_version(&major, &minor);
  FUZZ_CHECK(major == options.config.dos_major && minor == options.config.dos_minor);
  bool choose = false;
  int16_t speed = 40;
  for (size_t i = 1; i < rest.size(); i++) {
    const char* a = rest[i];
    if (a[0] != '/') continue;
    choose |= a[1] == 'V' || a[1] == 'v';
    // The last valid switch wins: /M1 gives 320 >> 1 = 160, /M3 gives 40, the same as the default,
    // and /M5 gives 10. A digit outside 1 to 5 changes nothing. a[2] is read only after a[1] has
    // matched, so never past the terminator.
    if ((a[1] == 'M' || a[1] == 'm') && a[2] >= '1' && a[2] <= '5')
      speed = int16_t(320 >> (a[2] - '0'));
  }
  FUZZ_CHECK(read_switches(int(rest.size()), rest.data()) == choose);
  FUZZ_CHECK(mouse_speed == speed);
  if (choose) {
    int16_t mode;
    try {
      mode = select_mode();
    } catch (const pc::Exit& e) {
      // The keys typed ran out while the dialogue waited for one.
      FUZZ_CHECK(e.code == 3 && options.config.keyboard_console);
      gfx_shutdown();
      return 0;
    }
    // The dialogue must return with graphics shut down, since the check below starts it itself.
    FUZZ_CHECK(gfx_init_done == 0);
    // A negative result names no mode, so there is nothing to look up.
    if (mode >= 0) {
      pc::heap_fail_nth(0);  // --fail-alloc was for the program, not for this check
      FUZZ_CHECK(gfx_init_system() == 1 && gfx_query_mode(mode) != nullptr);
      gfx_shutdown();
    }
  }
  return 0;
}
