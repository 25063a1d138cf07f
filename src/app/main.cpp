// The tavo program: takes the host options, picks a host and runs the game on it.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "host/headless/run.h"
#include "record/program.h"
#include "record/verify.h"
#include "run/data_dir.h"
#include "run/exit.h"
#include "run/options.h"
#include "run/paths.h"
#include "run/settings.h"
#ifdef TAVO_HAVE_SUBMIT
#include "record/daily_run.h"
#include "record/kept.h"
#include "record/submit.h"
#endif
#ifdef TAVO_HAVE_SDL
#include "host/sdl/window_run.h"
using WindowRun = sdlhost::WindowRun;
#else
// A build without a window runs headless only.
struct WindowRun {
  bool read_settings(int, char**, host::Options*, std::vector<char*>*, std::string*) {
    return true;
  }
  int run(const host::Options&, host::Entry, int, char**, const char*) {
    std::fputs("tavo: only --headless is available in this build\n", stderr);
    return host::exit_cannot_start;
  }
};
#endif

namespace {

int usage_error(const std::string& error) {
  std::fprintf(stderr, "tavo: %s\n%s", error.c_str(), host::usage().c_str());
  return host::exit_usage;
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments in UTF-8, as every file name in the program is.
  std::vector<std::string> arguments = host::utf8_arguments(argc, argv);
  std::vector<char*> argp;
  for (std::string& a : arguments) argp.push_back(a.data());
  argp.push_back(nullptr);
  argc = int(arguments.size());
  argv = argp.data();

  host::Options options;
  std::vector<char*> rest;
  std::string error;
  if (!host::parse_options(argc, argv, &options, &rest, &error)) return usage_error(error);
  if (options.help) {
    std::fputs(host::usage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::puts("tavo (TAVO!) " TAVO_VERSION);
    return 0;
  }
  WindowRun window;
  if (!window.read_settings(argc, argv, &options, &rest, &error)) return usage_error(error);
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
  static char ask_mode[] = "/V";  // --mode answers the dialogue that /V asks
  if (options.mode_w > 0 && !host::asks_mode(rest)) rest.push_back(ask_mode);
#ifdef TAVO_HAVE_SUBMIT
  // A records server takes each new entry's recording as the game goes on.
  std::unique_ptr<host::RecordsSender> sender;
  if (!options.records_server.empty()) {
    static host::RecordsSender* active;
    sender = std::make_unique<host::RecordsSender>(options.records_server);
    active = sender.get();
    host::entry_recording_hook = [](const std::string& recording) { active->send(recording); };
    // The day's run goes to the day's table, under the name of the settings or --name.
    static std::string name;
    name = options.player_name;
    host::daily_recording_hook = [](const std::string& recording, int64_t day) {
      active->send(recording, host::daily_path(day, name));
    };
  }
#else
  // Taking the option and sending nothing would look like success.
  if (!options.records_server.empty())
    return usage_error("--records-server: this build cannot send to a records server");
#endif
  rest.push_back(nullptr);
  int game_argc = int(rest.size()) - 1;
  if (!options.verify.empty()) return host::verify_file(options, game_entry);
  if (options.headless && !options.replay.empty())
    return host::replay_file(options, nullptr, game_entry, argv[0]);
  if (options.headless) return host::run_headless(options, game_entry, game_argc, rest.data());
  return window.run(options, game_entry, game_argc, rest.data(), argv[0]);
}
