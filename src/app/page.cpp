// The tavo program on a web page. The page's arguments come from its address, which
// anyone's link can set: they are only the game's switches, never host options (those
// name files and end runs).
#include "app/game.h"
#include "host/web/web_host.h"

int main(int argc, char** argv) {
  pc::Config config;
  config.keyboard_console = true;  // the console is the page's keyboard
  return webhost::run_page(config, game_entry, argc, argv);
}
