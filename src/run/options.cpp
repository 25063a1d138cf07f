#include "run/options.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "run/clock.h"
#include "run/daily.h"
#include "run/numbers.h"

namespace host {

namespace {

// A number as players write it on the command line: leading blanks and zeros are dropped.
bool number(const char* s, unsigned long long max, unsigned long long* out) {
  if (*s == '-' || *s == '+') return false;
  uint64_t v;
  if (!parse_unsigned(loose_number(s), max, &v)) return false;
  *out = v;
  return true;
}

// The number into *out, which stays as it was when s is not a number up to max.
template <typename T>
bool number_into(const char* s, unsigned long long max, T* out) {
  unsigned long long v;
  if (!number(s, max, &v)) return false;
  *out = T(v);
  return true;
}

// "3.30" gives 3 and 30; one digit after the point counts as tens: "3.3" is 3.30.
// "http://HOST[:PORT][/PATH]" or "https://...": a records server's address. HOST is a name,
// an IPv4 address or an IPv6 one in brackets; the path has no spaces, query or fragment.
bool records_server_url(const std::string& url) {
  size_t at = url.rfind("http://", 0) == 0 ? 7 : url.rfind("https://", 0) == 0 ? 8 : 0;
  if (at == 0) return false;
  size_t end = url.find('/', at);
  std::string authority = url.substr(at, end == std::string::npos ? end : end - at);
  std::string path = end == std::string::npos ? "" : url.substr(end);
  std::string host = authority, port;
  size_t colon = authority.rfind(':');
  if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != port.npos)
      return false;
  }
  bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
  const char* allowed = bracketed ? "0123456789abcdefABCDEF:." : nullptr;
  std::string inside = bracketed ? host.substr(1, host.size() - 2) : host;
  for (char c : inside) {
    bool ok = allowed ? std::strchr(allowed, c) != nullptr
                      : std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-';
    if (!ok) return false;
  }
  return !inside.empty() && path.find_first_of(" \t\r\n?#") == std::string::npos;
}

bool dos_version(const char* s, uint8_t* major, uint8_t* minor) {
  const char* dot = std::strchr(s, '.');
  if (!dot) return false;
  std::string m(s, dot);
  std::string n(dot + 1);
  unsigned long long a, b;
  if (n.empty() || n.size() > 2 || !number(m.c_str(), 255, &a) || !number(n.c_str(), 99, &b))
    return false;
  *major = uint8_t(a);
  *minor = uint8_t(n.size() == 1 ? b * 10 : b);
  return true;
}

// The host options: one entry each, in the order the usage and the manual page list them.
// take reads the value (null when none was given) and says whether it was good.
struct Option {
  const char* name;   // with its "--"
  const char* value;  // what the value looks like in the usage; null: the option takes none
  const char* help;   // the usage's line
  bool (*take)(const char* value, Options* o);
  bool value_optional = false;
  // The manual page's paragraph, a sentence a line (plain text); null: the usage's line.
  const char* manual = nullptr;
};

const Option options[] = {
    {"--help", nullptr, "print this help and end",
     [](const char*, Options* o) { return o->help = true; }, false,
     "Print the usage (the options, the game's switches and where the score files live) and end "
     "with status 0."},
    {"--version", nullptr, "print the name and version and end",
     [](const char*, Options* o) { return o->version = true; }, false,
     "Print the program's name and version and end with status 0."},
    {"--scale", "N", "first window size: N times the picture (default: fits)",
     [](const char* v, Options* o) { return number_into(v, 64, &o->scale) && o->scale > 0; }, false,
     "Open the window at N times the picture's size, at most as large as fits the desktop.\n"
     "Without it the window is the largest whole multiple of the picture that fits the "
     "desktop's usable area with the window's frame; a new mode fits it again."},
    {"--scaling", "whole|fill", "the picture at whole multiples, or filling the window",
     [](const char* v, Options* o) {
       return std::string(v) != "auto" && parse_scaling(v, &o->scaling);
     },
     false,
     "Show the picture at whole multiples of its pixels, each the same size (whole), or as "
     "large as the window allows at its shape (fill).\nWithout it the picture is whole "
     "multiples where they keep at least 90% of the height it could fill."},
    {"--fullscreen", nullptr, "start in fullscreen",
     [](const char*, Options* o) { return o->fullscreen = true; }, false, "Start in fullscreen."},
    {"--pointer", "relative|direct", "the mouse moves the selection (default) or points at things",
     [](const char* v, Options* o) {
       o->direct_pointer = std::strcmp(v, "direct") == 0;
       return o->direct_pointer || std::strcmp(v, "relative") == 0;
     },
     false,
     "How the mouse plays.\nrelative, the default: a click takes the pointer for the game, and "
     "moving the mouse moves the selection as the arrow keys do.\ndirect: the pointer is never "
     "taken; it picks what it points at, and a click acts on the piece or button under it at "
     "once."},
    {"--mode", "WxH", "answer the /V dialogue with the mode of W x H pixels",
     [](const char* v, Options* o) {
       const char* x = std::strchr(v, 'x');
       uint64_t w, h;
       if (!x || !parse_unsigned(loose_number(std::string(v, x)), 65535, &w) ||
           !parse_unsigned(loose_number(x + 1), 65535, &h) || w == 0 || h == 0)
         return false;
       o->mode_w = int(w);
       o->mode_h = int(h);
       return true;
     },
     false,
     "Answer the /V dialogue (and ask for it) with the mode of W x H pixels, typed on the "
     "machine's keyboard as a player would; a size the card does not list leaves the dialogue to "
     "the player.\nA mode chosen in the dialogue answers it at later starts in the window, until "
     "/V asks again."},
    {"--daily", "YYYY-MM-DD", "play the board of the day (UTC), today's or that day's",
     [](const char* v, Options* o) {
       o->daily = true;
       if (v) return parse_date(v, &o->daily_day);
       o->daily_day = today_utc();
       return true;
     },
     true,
     "Choose the board of the day in the menu, typed on the machine's keyboard as a player "
     "would: a key that leaves the title, then B, the board's four digits and Enter.\nThe "
     "day is today's UTC date, or the date YYYY-MM-DD (from 1970-01-01); every host gives a "
     "day the same board (docs/daily.md).\nSpeed and level stay the player's to change; the "
     "recording holds the typed keys, so its replay plays the same board."},
    {"--view", "normal|protanopia|deuteranopia|tritanopia|high-contrast",
     "the colours shown: a colour-vision view (default normal)",
     [](const char* v, Options* o) { return parse_view(v, &o->view); }, false,
     "Show the picture through a colour-vision view, which tells paths, burnt paths, the fire "
     "and the selected piece apart by lightness for a player with that colour vision "
     "(high-contrast: for any).\nThe views change only the colours shown, never the game's."},
    {"--view-snapshots", nullptr, "snapshots in the view's colours too (default: the game's)",
     [](const char*, Options* o) { return o->view_snapshots = true; }},
    {"--pause-when-away", "yes|no", "stop the game's clock while the window is away (yes)",
     [](const char* v, Options* o) {
       std::string s = v;
       o->pause_when_away = s == "yes";
       return s == "yes" || s == "no";
     },
     false,
     "With yes (the default) the game stands still while the window is unfocused or minimised: "
     "no time passes for it, and none is caught up on return."},
    {"--no-settings", nullptr, "neither read nor write the settings file",
     [](const char*, Options* o) { return o->no_settings = true; }},
    {"--headless", nullptr, "no window: virtual time, input from a script",
     [](const char*, Options* o) { return o->headless = true; }, false,
     "Run without a window, on virtual time, driven by a script of keys, mouse moves and waits "
     "given with --script=FILE; this serves tests and tools.\nThe game's text goes to standard "
     "output and its console input comes from standard input, unless --console=keyboard has the "
     "script's keys type it."},
    {"--script", "FILE", "headless: the keys, mouse, waits and snapshots to run",
     [](const char* v, Options* o) {
       o->script = v;
       return *v != 0;
     }},
    {"--max-ticks", "N", "headless: end with status 4 after N ticks (1000000)",
     [](const char* v, Options* o) {
       return number_into(v, ~0ull, &o->headless_options.max_ticks);
     }},
    {"--clock", "N", "headless: BIOS ticks since midnight at the start",
     [](const char* v, Options* o) {
       return number_into(v, ticks_per_day - 1, &o->headless_options.clock);
     }},
    {"--console", "stdin|keyboard", "console input (default: the window's keys, headless stdin)",
     [](const char* v, Options* o) {
       o->console = v;
       return o->console == "stdin" || o->console == "keyboard";
     }},
#ifdef _WIN32
    {"--data-dir", "DIR", "scores and pictures in DIR (default: %APPDATA%\\tavo)",
#else
    {"--data-dir", "DIR", "scores and pictures in DIR (default: ~/.local/share/tavo)",
#endif
     [](const char* v, Options* o) {
       o->data_dir = v ? v : "";
       return !v || *v;
     },
     true,
     "Work in DIR instead of the current directory: the high scores, the pictures of Print Screen "
     "and everything else the game writes go there.\nWithout DIR, the directory is "
     "$XDG_DATA_HOME/tavo, or ~/.local/share/tavo when XDG_DATA_HOME is not set; either must be "
     "an absolute path, else the game does not start.\nIt is made, with "
     "its parents, when it does not exist yet.\nThe desktop entry starts the game with this "
     "option; its action \"Choose the video mode\" adds /V."},
    {"--record", "FILE", "write the whole run to FILE",
     [](const char* v, Options* o) {
       o->record = v;
       return *v != 0;
     },
     false, "Write the whole run to FILE, in the window or headless."},
    {"--replay", "FILE", "run the recording FILE again",
     [](const char* v, Options* o) {
       o->replay = v;
       return *v != 0;
     },
     false,
     "Run the recorded run again from FILE alone: in the window at the recorded pace (keypad + and "
     "- double and halve it; --replay-speed=N sets it, 0 as fast as it goes), with --headless at "
     "once, with one line per game on standard output.\nA replay that departs from its recording "
     "ends with status 65; a recording that is damaged, truncated or needs another rules version "
     "of the game is refused with status 66, and so is one that asks for more timer ticks than "
     "--replay-max-ticks=N allows (default 16777216, about 10 days of play), or for more than 256 "
     "snapshots.\nA replay takes its snapshots only as new files of the current directory with "
     "plain names ending in .png."},
    {"--verify", "FILE", "replay the recording FILE headless: its games and high scores",
     [](const char* v, Options* o) {
       o->verify = v;
       return *v != 0;
     },
     false,
     "Replay the recording FILE headless and quietly and print one line for each game and one "
     "for each high-score entry its run made, or say on standard error why it does not verify "
     "(statuses and bounds as for --replay)."},
    {"--replay-speed", "N", "a replay in the window at N times its pace; 0 at once",
     [](const char* v, Options* o) { return number_into(v, 64, &o->replay_speed); }},
    {"--replay-max-ticks", "N", "replay runs of up to N ticks (16777216, about 10 days)",
     [](const char* v, Options* o) {
       // At most 2^40 ticks (1900 years), so that the safe points they allow stay countable.
       return number_into(v, uint64_t(1) << 40, &o->replay_bounds.ticks) &&
              o->replay_bounds.ticks > 0;
     }},
    {"--card", "svga|novesa|gran64k|winaonly|novga", "the display adapter (default svga)",
     [](const char* v, Options* o) {
       pc::Card card;
       if (!pc::parse_card(v, &card)) return false;
       o->config.card = pc::card_profile(card);
       return true;
     }},
    {"--dos-version", "M.mm", "the DOS version the game sees (default 5.00)",
     [](const char* v, Options* o) {
       return dos_version(v, &o->config.dos_major, &o->config.dos_minor);
     }},
    {"--no-mouse", nullptr, "no mouse driver",
     [](const char*, Options* o) {
       o->config.mouse = false;
       return true;
     }},
    {"--no-kbd-intercept", nullptr, "a BIOS without the keyboard intercept",
     [](const char*, Options* o) {
       o->config.kbd_intercept = false;
       return true;
     }},
    {"--records-server", "URL", "send each new high score's recording to the server at URL",
     [](const char* v, Options* o) {
       o->records_server = v;
       return records_server_url(o->records_server);
     },
     false,
     "Send the recording of each new high score to the records server at URL (http:// or "
     "https://), which keeps a shared table of the scores it could replay.\nA server that is "
     "down or refuses changes nothing in the game."},
    {"--name", "NAME", "the name of a day's game that made no entry, sent to the server",
     [](const char* v, Options* o) {
       o->player_name = v;
       return player_name_ok(o->player_name);
     },
     false,
     "The name that a game on the board of the day (--daily) goes under on the records server "
     "when it made no high-score entry: up to 10 of the characters the game takes in a name (a "
     "game that made an entry goes under the name typed for it).\nThe window keeps it in its "
     "settings."},
    {"--fail-alloc", "N", "the N-th memory allocation fails (for tests)",
     [](const char* v, Options* o) { return number_into(v, 1u << 30, &o->config.fail_alloc); }},
};

// The game's own switches, which the host passes on; the game reads them (shell/main.cpp).
struct Switch {
  const char* name;    // in the usage
  const char* tag;     // in the manual page: roff
  const char* help;    // the usage's text; a line break goes on under it
  const char* manual;  // as Option::manual
};

const Switch switches[] = {
    {"/V", ".B /V",
     "list the Super-VGA modes on the text screen and ask which\nto use (default: 320 x 200)",
     "List the usable Super-VGA modes on the text screen and ask which to use.\nWithout it the "
     "game runs at 320 x 200."},
    {"/M1 ... /M5", ".BI /M n", "mouse speed, slow to fast (default /M3)",
     "Mouse speed, n from 1 (slowest) to 5 (fastest); the default is 3."},
};

// The usage's two columns: left, then text (each line break in it indented to the column).
std::string usage_line(const std::string& left, const char* text) {
  constexpr size_t column = 22;  // where the texts start
  std::string line = "  " + left;
  line += line.size() + 2 > column ? "\n" + std::string(column, ' ')
                                   : std::string(column - line.size(), ' ');
  for (const char* c = text; *c; c++)
    line += *c == '\n' ? "\n" + std::string(column, ' ') : std::string(1, *c);
  return line + "\n";
}

// Plain text as roff: a dash that starts a word (an option's, a lone minus) as a minus
// sign, one inside a word (Super-VGA) as a hyphen; backslashes escaped; no line taken for
// a request.
std::string roff(const char* text) {
  std::string out;
  bool line_start = true;
  for (const char* c = text; *c; c++) {
    if (line_start && (*c == '.' || *c == '\'')) out += "\\&";
    line_start = *c == '\n';
    if (*c == '-' && (c == text || !std::isalnum(static_cast<unsigned char>(c[-1])))) {
      out += c == text || c[-1] != '-' ? "\\%\\-" : "\\-";  // \% keeps the word whole
    } else if (*c == '\\') {
      out += "\\e";
    } else {
      out += *c;
    }
  }
  return out;
}

}  // namespace

bool parse_scaling(const std::string& name, Scaling* scaling) {
  for (Scaling s : {Scaling::automatic, Scaling::whole, Scaling::fill}) {
    if (name == scaling_name(s)) {
      *scaling = s;
      return true;
    }
  }
  return false;
}

const char* scaling_name(Scaling scaling) {
  return scaling == Scaling::whole ? "whole" : scaling == Scaling::fill ? "fill" : "auto";
}

bool player_name_ok(const std::string& name) {
  for (char c : name)
    if (c < 0x20 || c > 0x7A) return false;
  return !name.empty() && name.size() <= 10;
}

std::string usage() {
  std::string u = "usage: tavo [options] [game switches]\n\nOptions:\n";
  for (const Option& opt : options) {
    std::string value = opt.value ? std::string("=") + opt.value : "";
    if (opt.value_optional) value = "[" + value + "]";
    u += usage_line(opt.name + value, opt.help);
  }
  u += "\nGame switches:\n";
  for (const Switch& sw : switches) u += usage_line(sw.name, sw.help);
  u += "\nHigh scores live in the current directory (the data directory with --data-dir),\n"
       "one file per board size: TAVOrrcc.SCO for boards of rr rows and cc columns\n"
       "(TAVO1316.SCO for 320 x 200). Beside them, each entry keeps the recording of\n"
       "the run up to it, TAVOrrcc-SPEED-LEVEL-SCORE-BOARD-HASH.rec, for --verify.\n"
       "\nThe window keeps its settings (size and place, fullscreen, colours, pausing when\n"
       "away, the mode chosen in /V) in $XDG_CONFIG_HOME/tavo/settings, by default\n"
       "~/.config/tavo/settings; the options above win over them.\n";
  return u;
}

std::string manual_options() {
  std::string m;
  for (const Option& opt : options) {
    const std::string name = roff(opt.name);
    m += ".TP\n";
    if (!opt.value) {
      m += ".B " + name;
    } else if (opt.value_optional) {
      m += ".BR " + name + " [ =\\fI" + roff(opt.value) + "\\fP ]";
    } else {
      m += ".BI " + name + "= " + roff(opt.value);
    }
    m += "\n";
    if (opt.manual) {
      m += roff(opt.manual);
    } else {
      // The usage's line as a sentence.
      std::string help = opt.help;
      help[0] = char(std::toupper(static_cast<unsigned char>(help[0])));
      m += roff((help + ".").c_str());
    }
    m += "\n";
  }
  for (const Switch& sw : switches)
    m += ".TP\n" + std::string(sw.tag) + "\n" + roff(sw.manual) + "\n";
  return m;
}

bool parse_options(int argc, char** argv, Options* caller, std::vector<char*>* rest,
                   std::string* error) {
  // Into copies, so that a bad option leaves the caller's as they were.
  Options parsed = *caller;
  Options* o = &parsed;
  std::vector<char*> game;
  if (argc > 0) game.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strncmp(a, "--", 2) != 0) {
      game.push_back(argv[i]);
      continue;
    }
    const char* eq = std::strchr(a, '=');
    std::string name = eq ? std::string(a, eq) : std::string(a);
    const char* value = eq ? eq + 1 : nullptr;
    const Option* opt = nullptr;
    for (const Option& candidate : options)
      if (name == candidate.name) opt = &candidate;
    if (!opt || (value && !opt->value) || (!value && opt->value && !opt->value_optional)) {
      *error = std::string("unknown option ") + a;
      return false;
    }
    bool ok = opt->take(value, o);
    if (!ok) {
      *error = std::string("bad value in ") + a;
      return false;
    }
  }
  o->headless_options.direct_pointer = o->direct_pointer;
  // The dialogue's answer is typed on the keyboard, so the console is the keyboard then.
  o->config.keyboard_console =
      o->console.empty() ? !o->headless || o->mode_w > 0 : o->console == "keyboard";
  if (int(!o->record.empty()) + int(!o->replay.empty()) + int(!o->verify.empty()) > 1) {
    *error = "--record, --replay and --verify exclude each other";
    return false;
  }
  *caller = std::move(parsed);
  *rest = std::move(game);
  return true;
}

}  // namespace host
