// The tavo program: takes the host options, picks a host and runs the game on it.
#include "shell/main.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/data_dir.h"
#include "host/headless/run.h"
#include "host/options.h"
#ifdef TAVO_HAVE_SDL
#include "host/sdl/sdl_host.h"
#endif

int main(int argc, char** argv) {
  host::Options options;
  std::vector<char*> rest;
  std::string error;
  if (!host::parse_options(argc, argv, &options, &rest, &error)) {
    std::fprintf(stderr, "tavo: %s\n%s", error.c_str(), host::usage);
    return 64;
  }
  if (options.data_dir) {
    // The script is named from where the program was started.
    if ((!options.script.empty() && !host::name_from_here(&options.script, &error)) ||
        !host::enter_data_dir(*options.data_dir, &error)) {
      std::fprintf(stderr, "tavo: %s\n", error.c_str());
      return 2;
    }
  }
  rest.push_back(nullptr);
  int game_argc = int(rest.size()) - 1;
  if (options.headless) return host::run_headless(options, tavo_main, game_argc, rest.data());
#ifdef TAVO_HAVE_SDL
  auto window = sdlhost::SdlHost::open({options.scale, options.fullscreen}, &error);
  if (!window) {
    std::fprintf(stderr,
                 "tavo: no display can be opened (%s)\n"
                 "tavo: run it as `tavo --headless` where there is none\n",
                 error.c_str());
    return 2;
  }
  return host::run_machine(options.config, window.get(), tavo_main, game_argc, rest.data());
#else
  std::fputs("tavo: only --headless is available in this build\n", stderr);
  return 2;
#endif
}
