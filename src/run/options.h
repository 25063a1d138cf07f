// The host options of the tavo program: arguments that start with "--".
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pc/pc.h"
#include "run/untrusted.h"
#include "run/views.h"

namespace host {

// What the headless host takes from the options.
struct HeadlessOptions {
  uint64_t max_ticks = 1000000;  // a run whose virtual time passes this ends with status 4
  uint32_t clock = 0;            // ticks since midnight at boot
  // `mouse` and the buttons move and press the pointer on the screen (direct pointing)
  // instead of giving mickeys and plain button events.
  bool direct_pointer = false;
};

// How the window fills its inside with the picture: whole-number factors, so that every
// game pixel is the same size, or the largest size of its shape; by default whole numbers
// where they keep at least 90% of the largest picture's height.
enum class Scaling { automatic, whole, fill };
bool parse_scaling(const std::string& name, Scaling* scaling);  // "auto", "whole", "fill"
const char* scaling_name(Scaling scaling);

struct Options {
  bool help = false, version = false;
  bool headless = false;
  std::string script;                    // --script=FILE
  int scale = 0;                         // --scale=N: the window's first size; 0 fits the desktop
  Scaling scaling = Scaling::automatic;  // --scaling=whole|fill
  bool fullscreen = false;
  bool direct_pointer = false;          // --pointer=direct
  std::string console;                  // --console: "stdin" or "keyboard"; empty: the host's own
  std::optional<std::string> data_dir;  // --data-dir[=DIR]: empty for the default
  std::string record, replay, verify;   // --record=FILE, --replay=FILE, --verify=FILE
  std::string records_server;           // --records-server=URL: where new entries go; empty: none
  std::string player_name;              // --name=NAME: for a day's game that made no entry
  int replay_speed = 1;                 // --replay-speed=N: times the recorded pace; 0 at once
  int mode_w = 0, mode_h = 0;           // --mode=WxH: the /V dialogue's answer; 0: none
  bool daily = false;                   // --daily[=YYYY-MM-DD]: the board of the day typed
  int64_t daily_day = 0;                // its day (days since 1970-01-01): today's UTC
  View view = View::normal;             // --view=NAME: the colours shown
  bool view_snapshots = false;          // --view-snapshots: snapshots in the view too
  bool pause_when_away = true;          // --pause-when-away=yes|no
  bool no_settings = false;             // --no-settings: the settings file neither read nor written
  ReplayBounds replay_bounds;           // --replay-max-ticks=N
  HeadlessOptions headless_options;
  pc::Config config;
};

// A name for the day's games (--name): 1 to 10 of the characters the game takes in a name,
// space to 'z'.
bool player_name_ok(const std::string& name);

// What the program takes: the host options, the game's switches, where the scores live.
std::string usage();
// The same options and switches as the OPTIONS section of the manual page (roff), each
// with its paragraph.
std::string manual_options();

// Takes every argument that starts with "--" out of argv (argv[0] stays); the rest keep
// their order in *rest, for the game. False with *error on an unknown or bad option, and
// *options and *rest as they were.
bool parse_options(int argc, char** argv, Options* options, std::vector<char*>* rest,
                   std::string* error);

}  // namespace host
