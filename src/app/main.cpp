// The tavo program: takes the host options, picks a host and runs the game on it.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "host/data_dir.h"
#include "host/exit.h"
#include "host/headless/run.h"
#include "host/options.h"
#include "host/paths.h"
#include "host/replay.h"
#include "host/verify.h"
#ifdef TAVO_HAVE_SUBMIT
#include "host/kept.h"
#include "host/submit/submit.h"
#endif
#ifdef TAVO_HAVE_SDL
#include "host/sdl/sdl_host.h"
#endif
#ifdef TAVO_HAVE_WEB
#include "host/web/web_host.h"
#endif

int main(int argc, char** argv) {
  // The arguments in UTF-8, as every file name in the program is.
  std::vector<std::string> arguments = host::utf8_arguments(argc, argv);
  std::vector<char*> argp;
  for (std::string& a : arguments) argp.push_back(a.data());
  argp.push_back(nullptr);
  argc = int(arguments.size());
  argv = argp.data();
#ifdef TAVO_HAVE_WEB
  // The page's arguments come from its address, which anyone's link can set: they are
  // only the game's switches, never host options (those name files and end runs).
  pc::Config config;
  config.keyboard_console = true;  // the console is the page's keyboard
  return webhost::run_page(config, game_entry, argc, argv);
#else
  host::Options options;
  std::vector<char*> rest;
  std::string error;
  if (!host::parse_options(argc, argv, &options, &rest, &error)) {
    std::fprintf(stderr, "tavo: %s\n%s", error.c_str(), host::usage().c_str());
    return host::exit_usage;
  }
  if (options.help) {
    std::fputs(host::usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("tavo (TAVO!) " TAVO_VERSION);
    return 0;
  }
  if (options.data_dir) {
    // The script and recordings are named from where the program was started.
    bool named = true;
    for (std::string* file : {&options.script, &options.record, &options.replay, &options.verify})
      if (named && !file->empty()) named = host::name_from_here(file, &error);
    if (!named || !host::enter_data_dir(*options.data_dir, &error)) {
      std::fprintf(stderr, "tavo: %s\n", error.c_str());
      return host::exit_cannot_start;
    }
  }
#ifdef TAVO_HAVE_SUBMIT
  // A records server takes each new entry's recording as the game goes on.
  std::unique_ptr<host::RecordsSender> sender;
  if (!options.records_server.empty()) {
    static host::RecordsSender* active;
    sender = std::make_unique<host::RecordsSender>(options.records_server);
    active = sender.get();
    host::entry_recording_hook = [](const std::string& recording) { active->send(recording); };
  }
#endif
  rest.push_back(nullptr);
  int game_argc = int(rest.size()) - 1;
  if (!options.verify.empty()) return host::verify_file(options, game_entry);
  if (options.headless && !options.replay.empty())
    return host::replay_file(options, nullptr, game_entry, argv[0]);
  if (options.headless) return host::run_headless(options, game_entry, game_argc, rest.data());
#ifdef TAVO_HAVE_SDL
  auto window =
      sdlhost::SdlHost::open({options.scale, options.fullscreen, options.direct_pointer}, &error);
  if (!window) {
    std::fprintf(stderr,
                 "tavo: no display can be opened (%s)\n"
                 "tavo: run it as `tavo --headless` where there is none\n",
                 error.c_str());
    return host::exit_cannot_start;
  }
  if (!options.replay.empty()) return host::replay_file(options, window.get(), game_entry, argv[0]);
  return host::run_program(options, window.get(), game_entry, game_argc, rest.data());
#else
  std::fputs("tavo: only --headless is available in this build\n", stderr);
  return host::exit_cannot_start;
#endif
#endif
}
