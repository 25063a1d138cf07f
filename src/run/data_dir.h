// The directory a desktop start keeps its files in: score files, screenshots, recordings.
#pragma once

#include <string>

namespace host {

// $XDG_DATA_HOME/tavo when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/tavo;
// empty when neither is set. On Windows: tavo in the per-user application data folder.
// Names here are UTF-8.
std::string default_data_dir();

// The game's folder of an XDG base directory: $VARIABLE/tavo when VARIABLE holds an
// absolute path, else $HOME/UNDER_HOME/tavo when HOME does; empty when neither.
std::string xdg_folder(const char* variable, const char* under_home);

// Makes dir (default_data_dir() when empty) the current directory, creating it and its
// parents when missing. False with *error naming the directory and the reason.
bool enter_data_dir(const std::string& dir, std::string* error);

// Makes *file, named from the current directory, absolute, so that it names the same file
// after enter_data_dir. False with *error, *file unchanged, when the current directory is
// gone.
bool name_from_here(std::string* file, std::string* error);

}  // namespace host
