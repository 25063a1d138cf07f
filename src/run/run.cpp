/*
 * Brackets one run of an entry between the machine's boot and its teardown; a pc::Exit thrown
 * inside it is treated as an ordinary return of its code.
 */
#include "run/run.h"

#include <cstdio>

namespace host {

void (*playing_hook)(bool playing) = nullptr;
void (*menu_hook)(bool waiting, bool random_board) = nullptr;
void (*game_over_hook)(int32_t result, int16_t board, int16_t cols, int16_t rows, int16_t speed,
                       int16_t level) = nullptr;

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
  // The session may put another exit status in place of this one.
  if (session) status = session->end(status);
  std::fflush(stdout);
  host->ended();
  pc::teardown();
  return status;
}

}  // namespace host
