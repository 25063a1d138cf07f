// The tavo program: takes the host options, picks a host and runs the game on it.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "host/headless/run.h"
#include "record/program.h"
#include "record/replay.h"
#include "record/verify.h"
#include "run/daily.h"
#include "run/data_dir.h"
#include "run/exit.h"
#include "run/mode_answer.h"
#include "run/options.h"
#include "run/paths.h"
#include "run/settings.h"
#ifdef TAVO_HAVE_SUBMIT
#include "record/daily_run.h"
#include "record/kept.h"
#include "record/submit.h"
#endif
#ifdef TAVO_HAVE_SDL
#include "host/sdl/sdl_host.h"
#endif
#ifdef TAVO_HAVE_WEB
#include "host/web/web_host.h"
#endif

namespace {

#ifdef TAVO_HAVE_SDL
// The window's settings file: read before the options, which win over it, and written
// again after the run with what the player changed in the window.
struct WindowSettings {
  std::string file;
  host::Settings settings;
  bool writable = false;  // found whole and writable, or missing
  std::string notice;     // what the player sees of its trouble, in the window's title

  // *options from the file and then argv again; rest holds the game's arguments of argv.
  // False (with *error) as parse_options.
  bool read(int argc, char** argv, host::Options* options, std::vector<char*>* rest,
            std::string* error) {
    file = host::default_settings_file();
    std::vector<std::string> problems;
    writable = !file.empty() && host::load_settings(file, &settings, &problems);
    if (writable && host::settings_read_only(file)) {
      writable = false;
      problems.push_back(file + ": read-only: the changes of this run are not kept");
      notice = "settings read-only: changes not kept";
    } else if (!writable && !problems.empty()) {
      bool unreadable = problems.back().find(": cannot be read") != std::string::npos;
      notice =
          unreadable ? "settings unreadable: defaults used" : "settings damaged: defaults used";
    }
    for (const std::string& p : problems) std::fprintf(stderr, "tavo: %s\n", p.c_str());
    host::Options from_file;
    host::apply_settings(settings, *rest, &from_file);
    if (!host::parse_options(argc, argv, &from_file, rest, error)) return false;
    *options = std::move(from_file);
    return true;
  }

  void write(const sdlhost::SdlHost& window, const host::ModeAnswer& answer, bool answered) {
    if (!writable) return;
    sdlhost::Kept k = window.kept();
    if (k.place.w > 0) {
      settings.window_x = k.place.x;
      settings.window_y = k.place.y;
      settings.window_w = k.place.w;
      settings.window_h = k.place.h;
      settings.picture_w = k.picture.w;
      settings.picture_h = k.picture.h;
    }
    if (k.fullscreen_toggled) settings.fullscreen = k.fullscreen;
    if (k.view_changed) settings.view = k.view;
    int w, h;
    if ((!answered || answer.missed()) && answer.chosen(&w, &h)) {
      bool plain = w == 320 && h == 200;  // the mode of a start without /V
      settings.mode_w = plain ? 0 : w;
      settings.mode_h = plain ? 0 : h;
    }
    std::string error;
    if (!host::save_settings(file, settings, &error))
      std::fprintf(stderr, "tavo: %s\n", error.c_str());
  }
};
#endif

}  // namespace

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
#ifdef TAVO_HAVE_SDL
  WindowSettings settings;
  bool with_settings = !options.headless && options.replay.empty() && !options.no_settings;
  if (with_settings && !settings.read(argc, argv, &options, &rest, &error)) {
    std::fprintf(stderr, "tavo: %s\n%s", error.c_str(), host::usage().c_str());
    return host::exit_usage;
  }
#endif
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
#endif
  rest.push_back(nullptr);
  int game_argc = int(rest.size()) - 1;
  if (!options.verify.empty()) return host::verify_file(options, game_entry);
  if (options.headless && !options.replay.empty())
    return host::replay_file(options, nullptr, game_entry, argv[0]);
  if (options.headless) return host::run_headless(options, game_entry, game_argc, rest.data());
#ifdef TAVO_HAVE_SDL
  sdlhost::Options window_options;
  window_options.scale = options.scale;
  window_options.fullscreen = options.fullscreen;
  window_options.view = options.view;
  window_options.view_snapshots = options.view_snapshots;
  window_options.pause_when_away = options.pause_when_away;
  window_options.direct_pointer = options.direct_pointer;
  window_options.notice = settings.notice;
  if (options.daily) window_options.title_part = host::board_of_day_caption(options.daily_day);
  const host::Settings& kept = settings.settings;
  if (with_settings && options.scale == 0 && kept.window_w > 0) {
    window_options.place = {kept.window_x, kept.window_y, kept.window_w, kept.window_h};
    window_options.place_picture = {kept.picture_w, kept.picture_h};
  }
  auto window = sdlhost::SdlHost::open(window_options, &error);
  if (!window) {
    std::fprintf(stderr,
                 "tavo: no display can be opened (%s)\n"
                 "tavo: run it as `tavo --headless` where there is none\n",
                 error.c_str());
    return host::exit_cannot_start;
  }
  if (!options.replay.empty()) return host::replay_file(options, window.get(), game_entry, argv[0]);
  host::ModeAnswer answer(window.get(), options.mode_w, options.mode_h);
  host::BoardTyper daily(&answer, host::board_of_day(options.daily_day));
  pc::Host* typing = options.daily ? static_cast<pc::Host*>(&daily) : &answer;
  int status = host::run_program(options, typing, game_entry, game_argc, rest.data());
  if (with_settings) settings.write(*window, answer, options.mode_w > 0);
  return status;
#else
  std::fputs("tavo: only --headless is available in this build\n", stderr);
  return host::exit_cannot_start;
#endif
#endif
}
