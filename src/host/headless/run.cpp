/*
 * Runs the program on a scripted host. The script is parsed in full before that host is built, so
 * a bad command ends the run with exit_usage and nothing started.
 */
#include "host/headless/run.h"

#include <cstdio>

#include "host/headless/headless.h"
#include "record/program.h"
#include "record/replay.h"
#include "run/daily.h"
#include "run/exit.h"
#include "run/mode_answer.h"
#include "run/paths.h"
#include "run/untrusted.h"

namespace host {

int run_headless(const Options& options, Entry entry, int argc, char** argv) {
  std::string text, error;
  if (!options.script.empty() && !read_untrusted(options.script, "script", &text, &error)) {
    std::fprintf(stderr, "tavo: %s\n", error.c_str());
    return exit_usage;
  }
  Script script;
  // With no script named, text is empty and parses to no commands.
  if (!parse_script(text, &script, &error, options.replay_bounds.snapshots)) {
    std::fprintf(stderr, "tavo: %s: %s\n", terminal_text(options.script).c_str(), error.c_str());
    return exit_usage;
  }
  HeadlessHost headless(std::move(script), options.headless_options);
  headless.snapped = note_snapshot;
  if (options.view_snapshots) headless.snapshot_view = options.view;
  ModeAnswer answer(&headless, options.mode_w, options.mode_h);  // --mode
  // The hosts are nested: daily wraps answer, which wraps headless. All are locals here, so they
  // outlive run_program.
  if (!options.daily) return run_program(options, &answer, entry, argc, argv);
  BoardTyper daily(&answer, board_of_day(options.daily_day));
  return run_program(options, &daily, entry, argc, argv);
}

}  // namespace host
