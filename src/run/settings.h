// The player's own choices for the window and the page, kept between runs: a small text
// file of "key = value" lines (docs/settings.md), which a player may edit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "run/options.h"
#include "run/views.h"

namespace host {

constexpr size_t max_picture_sizes = 16;  // more modes than the game has

struct Settings {
  // The window's place on the desktop, from its last run; w 0: none kept. It was that
  // size for a picture of picture_w x picture_h (a mode, or the text screen's 640 x 350).
  int window_x = 0, window_y = 0, window_w = 0, window_h = 0;
  int picture_w = 0, picture_h = 0;
  // The window's size for each picture it showed, the last one kept by the player; at
  // most max_picture_sizes, the latest.
  struct PictureSize {
    int picture_w, picture_h, w, h;
    bool operator==(const PictureSize&) const = default;
  };
  std::vector<PictureSize> sizes;
  bool fullscreen = false;
  std::string pointer = "relative";  // relative|direct
  View view = View::normal;
  bool pause_when_away = true;
  int mode_w = 0, mode_h = 0;  // the mode last chosen in the /V dialogue; 0: none
  bool view_snapshots = false;
  Scaling scaling = Scaling::automatic;
  std::string name;  // for a day's game that made no entry (--name); empty: none
  // Lines of keys this program does not know, or with values it cannot take: kept as they
  // are, so that writing the file loses nothing of it.
  std::vector<std::string> kept;
};

// Reads text into *settings: each key it finds replaces the default there. Every line it
// cannot take adds a message ("line N: ...") to *problems and is kept as it is; a line that
// is no "key = value" at all, or text that is no text, makes the whole file damaged: false,
// and *settings stays as it was.
bool parse_settings(const std::string& text, Settings* settings,
                    std::vector<std::string>* problems);

// The file's text: every key with a line saying what it takes, then the lines kept.
std::string format_settings(const Settings& settings);

// $XDG_CONFIG_HOME/tavo/settings when XDG_CONFIG_HOME is an absolute path, else
// $HOME/.config/tavo/settings (%APPDATA%\tavo\settings on Windows); empty when none is set.
std::string default_settings_file();

// The settings of file into *settings (the defaults when it is missing), with a message in
// *problems for each problem, naming the file. False when the file is damaged or cannot be
// read: the defaults stay, and the file must not be written over.
bool load_settings(const std::string& file, Settings* settings, std::vector<std::string>* problems);

// The options that the settings give, before the command line's: *options keeps every
// other. A mode kept is the dialogue's answer unless game_args ask it again (/V).
void apply_settings(const Settings& settings, const std::vector<char*>& game_args,
                    Options* options);
// Game arguments that ask for the /V dialogue.
bool asks_mode(const std::vector<char*>& game_args);

// True when file is there and the player took away the right to write it: it is never
// replaced, and a run's changes are not kept.
bool settings_read_only(const std::string& file);

// Writes the settings whole (a temporary file moved into place), creating the directory.
bool save_settings(const std::string& file, const Settings& settings, std::string* error);

}  // namespace host
