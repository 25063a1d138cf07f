// The game as the hosts run it: the shell's entry with the hooks that tell the host where
// games end and high-score entries are made.
#pragma once

// tavo_main with the hooks set; what a recording is replayed and verified with.
int game_entry(int argc, char** argv);
