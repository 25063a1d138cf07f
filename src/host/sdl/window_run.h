// A run of the program in a window: the window's settings file, the window's options from
// the host options, and the game or a replay in it.
#pragma once

// Where SDL's build flags rename the program's main to SDL_main (Windows), this declares
// it with C linkage, as SDL's own start calls it.
#include <SDL_main.h>

#include <string>
#include <vector>

#include "run/options.h"
#include "run/run.h"
#include "run/settings.h"

namespace sdlhost {

class WindowRun {
 public:
  // *options from the window's settings file and then argv again, which wins over it;
  // rest holds the game's arguments of argv. Nothing for a headless run, a replay or
  // --no-settings. False (with *error) as host::parse_options.
  bool read_settings(int argc, char** argv, host::Options* options, std::vector<char*>* rest,
                     std::string* error);
  // Opens the window and runs the game, or the replay, in it; after the game the settings
  // file keeps what the player changed in the window. Returns the exit status.
  int run(const host::Options& options, host::Entry entry, int argc, char** argv,
          const char* argv0);

 private:
  bool with_settings_ = false;
  std::string file_;
  host::Settings settings_;
  bool writable_ = false;  // found whole and writable, or missing
  std::string notice_;     // what the player sees of its trouble, in the window's title
};

}  // namespace sdlhost
