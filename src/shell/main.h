// The game's entry, called by the app once the host has set up the emulated PC.
#pragma once

#include <cstdint>

// argv[0] is the program; host options have already been taken out. Returns the exit code.
int tavo_main(int argc, char** argv);

// The game's switches: sets mouse_speed (/M1 to /M5, else 40); true when /V asks for the
// mode dialogue. Other arguments are ignored.
bool read_switches(int argc, char** argv);

// The first board number, 0 to 9999, from the BIOS tick count.
int16_t first_board_number(uint32_t ticks);

// Called where each game ends, with what play_game returned; set by the app.
extern void (*game_end_hook)(int32_t result);

// Called with true where a game starts and with false where the program is back at the
// menu after it (its high score, if any, written); set by the app.
extern void (*play_hook)(bool playing);
