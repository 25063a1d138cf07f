#include "run/run.h"

#include <cstdio>

namespace host {

void (*playing_hook)(bool playing) = nullptr;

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
