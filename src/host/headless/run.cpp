#include "host/headless/run.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/paths.h"
#include "host/replay.h"

namespace host {

int run_headless(const Options& options, Entry entry, int argc, char** argv) {
  std::string text;
  if (!options.script.empty()) {
    std::ifstream in(path_of(options.script), std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "tavo: cannot read script %s\n", options.script.c_str());
      return 64;
    }
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
  }
  Script script;
  std::string error;
  if (!parse_script(text, &script, &error)) {
    std::fprintf(stderr, "tavo: %s: %s\n", options.script.c_str(), error.c_str());
    return 64;
  }
  HeadlessHost headless(std::move(script), options.headless_options);
  headless.snapped = note_snapshot;
  return run_program(options, &headless, entry, argc, argv);
}

int run_machine(const pc::Config& config, pc::Host* host, Entry entry, int argc, char** argv,
                Session* session) {
  pc::boot(config, host);
  if (session) session->begin();
  int status;
  try {
    status = entry(argc, argv);
  } catch (const pc::Exit& e) {
    status = e.code;
  }
  if (session) status = session->end(status);
  std::fflush(stdout);
  host->ended();
  pc::teardown();
  return status;
}

}  // namespace host
