#include "shell/startup.h"

#include "gfx/gfx.h"
#include "input/input.h"

pc::IntVector old_timer_vector = nullptr;

// Each step undoes only what is in place, so this is safe at any time.
void shutdown() {
  gfx_shutdown();
  input_shutdown();
  if (old_timer_vector) {
    pc::dos_set_vector(0x1C, old_timer_vector);
    old_timer_vector = nullptr;
  }
}
