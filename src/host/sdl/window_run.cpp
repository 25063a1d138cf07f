/*
 * Runs the program in a window, from the player's saved settings to saving them again.
 * read_settings comes first: it loads the file, lays the command line over it and leaves the
 * settings, a notice and whether saving is allowed in members that run then uses. run opens the
 * window, plays a replay or the program on it, and has keep copy the window's final state into the
 * settings before they are written.
 */
#include "host/sdl/window_run.h"

#include <cstdio>

#include "host/sdl/sdl_host.h"
#include "record/program.h"
#include "run/daily.h"
#include "run/exit.h"
#include "run/mode_answer.h"

namespace sdlhost {

namespace {

// What the player changed in the window: its place, fullscreen, view, and the mode chosen
// in the dialogue unless the command line answered it.
void keep(const SdlHost& window, const host::ModeAnswer& answer, bool answered,
          host::Settings* settings) {
  Kept k = window.kept();
  // Width 0 means there is no place to keep, so the one from an earlier run stays in the settings.
  if (k.place.w > 0) {
    settings->window_x = k.place.x;
    settings->window_y = k.place.y;
    settings->window_w = k.place.w;
    settings->window_h = k.place.h;
    settings->picture_w = k.picture.w;
    settings->picture_h = k.picture.h;
  }
  if (!k.sizes.empty()) settings->sizes.clear();
  for (const auto& [picture, size] : k.sizes)
    settings->sizes.push_back({picture.w, picture.h, size.w, size.h});
  if (k.fullscreen_toggled) settings->fullscreen = k.fullscreen;
  if (k.view_changed) settings->view = k.view;
  int w, h;
  // A mode given on the command line is not kept unless the answer missed, when the choice came
  // from the player after all.
  if ((!answered || answer.missed()) && answer.chosen(&w, &h)) {
    bool plain = w == 320 && h == 200;  // the mode of a start without /V
    // Mode 0 x 0 stands for no kept mode, so choosing 320x200 also clears a mode kept earlier.
    settings->mode_w = plain ? 0 : w;
    settings->mode_h = plain ? 0 : h;
  }
}

}  // namespace

bool WindowRun::read_settings(int argc, char** argv, host::Options* options,
                              std::vector<char*>* rest, std::string* error) {
  // Needs options already parsed once, since these three decide whether the file is touched at
  // all.
  with_settings_ = !options->headless && options->replay.empty() && !options->no_settings;
  if (!with_settings_) return true;
  file_ = host::default_settings_file();
  std::vector<std::string> problems;
  writable_ = !file_.empty() && host::load_settings(file_, &settings_, &problems);
  if (writable_ && host::settings_read_only(file_)) {
    writable_ = false;
    problems.push_back(file_ + ": read-only: the changes of this run are not kept");
    notice_ = "settings read-only: changes not kept";
  } else if (!writable_ && !problems.empty()) {
    // Tells the two cases apart by the message's wording, so rewording it in load_settings would
    // change the notice shown.
    bool unreadable = problems.back().find(": cannot be read") != std::string::npos;
    notice_ = unreadable ? "settings unreadable: defaults used" : "settings damaged: defaults used";
  }
  for (const std::string& p : problems) std::fprintf(stderr, "tavo: %s\n", p.c_str());
  host::Options from_file;
  // The settings go in first and the command line is parsed again over them, so that what the
  // player typed wins. The caller's options are replaced only when that parse succeeds.
  host::apply_settings(settings_, *rest, &from_file);
  if (!host::parse_options(argc, argv, &from_file, rest, error)) return false;
  *options = std::move(from_file);
  return true;
}

int WindowRun::run(const host::Options& options, host::Entry entry, int argc, char** argv,
                   const char* argv0) {
  Options window_options;
  window_options.scale = options.scale;
  window_options.scaling = options.scaling;
  window_options.fullscreen = options.fullscreen;
  window_options.view = options.view;
  window_options.view_snapshots = options.view_snapshots;
  window_options.pause_when_away = options.pause_when_away;
  window_options.direct_pointer = options.direct_pointer;
  window_options.notice = notice_;
  if (options.daily) window_options.title_part = host::board_of_day_caption(options.daily_day);
  // A scale that was asked for outranks the kept place and sizes, which are then not passed on.
  if (with_settings_ && options.scale == 0 && settings_.window_w > 0) {
    window_options.place = {settings_.window_x, settings_.window_y, settings_.window_w,
                            settings_.window_h};
    window_options.place_picture = {settings_.picture_w, settings_.picture_h};
    for (const host::Settings::PictureSize& p : settings_.sizes)
      window_options.sizes.push_back({{p.picture_w, p.picture_h}, {p.w, p.h}});
  }
  std::string error;
  auto window = SdlHost::open(window_options, &error);
  if (!window) {
    std::fprintf(stderr,
                 "tavo: no display can be opened (%s)\n"
                 "tavo: run it as `tavo --headless` where there is none\n",
                 error.c_str());
    return host::exit_cannot_start;
  }
  // A replay drives the window directly and returns here, without the mode answer or the saving
  // below.
  if (!options.replay.empty()) return host::replay_file(options, window.get(), entry, argv0);
  host::ModeAnswer answer(window.get(), options.mode_w, options.mode_h);
  host::BoardTyper daily(&answer, host::board_of_day(options.daily_day));
  // The hosts are layered: the program talks to daily, which wraps answer, which wraps the window.
  // Without a daily board the program starts at answer.
  pc::Host* typing = options.daily ? static_cast<pc::Host*>(&daily) : &answer;
  int status = host::run_program(options, typing, entry, argc, argv);
  // The window must still exist here, because keep reads its last state. A failed save is reported
  // but leaves the program's exit status as it was.
  if (with_settings_ && writable_) {
    keep(*window, answer, options.mode_w > 0, &settings_);
    if (!host::save_settings(file_, settings_, &error))
      std::fprintf(stderr, "tavo: %s\n", error.c_str());
  }
  return status;
}

}  // namespace sdlhost
