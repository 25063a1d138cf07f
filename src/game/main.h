// The game's entry, called by the app once the host has set up the emulated PC.
#pragma once

// argv[0] is the program; host options have already been taken out. Returns the exit code.
int tavo_main(int argc, char** argv);
