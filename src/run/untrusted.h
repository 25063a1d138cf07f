// What scripts and recordings bring, which come from files that players share: their
// text, read within a bound; the snapshots they ask for; their text on the terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace host {

// The largest script or recording read: many hours of play (a game takes tens of KB).
constexpr size_t untrusted_max_bytes = size_t(16) << 20;

// The whole file path (a script or a recording: what) into *text, or false with a
// message in *error: it cannot be read, is a folder, or is larger than the bound.
bool read_untrusted(const std::string& path, const char* what, std::string* text,
                    std::string* error);

// What a replay goes through at most, known from the recording before it runs: a real run
// of more is no run a player made (one of a tick a halt takes a safe point or two), and a
// recording that asks for more is refused (--replay-max-ticks raises the bound).
struct ReplayBounds {
  uint64_t ticks = uint64_t(1) << 24;  // about 10 days of play at 18.2 ticks a second
  uint64_t safe_points_per_tick = 4;   // the safe points: this many times ticks
  size_t snapshots = 256;              // snapshots taken by one run (a script's too)
};

// Why name may not be a snapshot's file, or "" when it may: a plain name of the current
// directory, 1 to 64 bytes of letters, digits, '_', '-' and '.', not beginning with '.' or
// '-', ending in ".png" (these bytes exactly, on every host), and no device name of any
// host (CON.png, NUL.png, COM1.png...). No other name the program uses ends so.
std::string snapshot_name_refused(const std::string& name);

// s for the terminal: control characters (but tab, newline and return), C1 ones in UTF-8
// too, and bytes that are not UTF-8 shown as \xHH, so that text from a file cannot move the
// cursor, retitle the window or write to the clipboard.
std::string terminal_text(const std::string& s);

}  // namespace host
