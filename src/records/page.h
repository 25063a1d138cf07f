// The leaderboard page: the tables and their entries, each recording to watch or keep.
#pragma once

#include <string>

namespace records {

// The page; with_game: the server also serves the game's page, which plays recordings.
std::string leaderboard_page(bool with_game);

}  // namespace records
