#include "host/headless/run.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/exit.h"
#include "host/replay.h"

namespace host {

int run_headless(const Options& options, Entry entry, int argc, char** argv) {
  std::string text;
  if (!options.script.empty()) {
    std::ifstream in(options.script, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "tavo: cannot read script %s\n", options.script.c_str());
      return exit_usage;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  Script script;
  std::string error;
  if (!parse_script(text, &script, &error)) {
    std::fprintf(stderr, "tavo: %s: %s\n", options.script.c_str(), error.c_str());
    return exit_usage;
  }
  HeadlessHost headless(std::move(script), options.headless_options);
  headless.snapped = note_snapshot;
  return run_program(options, &headless, entry, argc, argv);
}

}  // namespace host
