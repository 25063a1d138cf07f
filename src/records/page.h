// The leaderboard page: the tables and their entries, each recording to watch or keep.
#pragma once

#include <map>
#include <string>

namespace records {

// The page; with_game: the server also serves the game's page, which plays recordings.
std::string leaderboard_page(bool with_game);
// The page of one entry (/records/ID), which reads the entry from the interface.
std::string entry_page(bool with_game);

// The type the game's folder serves a file of name as; empty for a name that is none of
// the page's files (the build's own files beside them).
std::string page_file_type(const std::string& name);
// The page's files of the folder path (or of the folder of path, a file in it), by name;
// false with *error when it cannot be read or holds no tavo.html.
bool read_game_folder(const std::string& path, std::map<std::string, std::string>* files,
                      std::string* error);

}  // namespace records
