// The tables of the board of the day (docs/daily.md): the games that recordings proved on
// a day's board, kept apart from the high-score tables, over SQLite or PostgreSQL.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/server.h"
#include "records/store.h"

namespace records {

// One game of a day's board.
struct DailyGame {
  int64_t id = 0;
  Entry game;
  int64_t day = 0;      // days since 1970-01-01: the day whose board it was played on
  bool ranked = false;  // it came during that day (UTC), so it counts in the day's table
  std::string came;     // when it came, UTC, "YYYY-MM-DDTHH:MM:SSZ"
};

class DailyStore {
 public:
  virtual ~DailyStore() = default;
  // In one transaction: those of the games (each with its identity in `game`) that day
  // does not hold yet, and the recording that brought them. *created: some were new. The
  // result is each game as kept, new or from the recording that brought it first.
  virtual std::vector<DailyGame> add(const std::string& recording, int64_t day, bool ranked,
                                     const std::vector<Entry>& games, bool* created) = 0;
  // The ranked games of one table of day, best first (on equal scores the one that came
  // first), at most limit of them.
  virtual std::vector<DailyGame> table(int64_t day, const Table& which, int limit) = 0;
  // Every table of day that has a ranked game, with their counts.
  virtual std::vector<Table> tables(int64_t day) = 0;
};

// The same database as open_store takes; its tables made when missing. Null with the
// reason in *error. Calls throw StoreError.
std::unique_ptr<DailyStore> open_daily_store(const std::string& db, std::string* error);
std::unique_ptr<DailyStore> open_daily_sqlite(const std::string& file, std::string* error);
std::unique_ptr<DailyStore> open_daily_postgres(const std::string& uri, std::string* error);

// The tables and indexes; id and bytes as for schema().
std::string daily_schema(const std::string& id, const std::string& bytes);
// "SELECT " + daily_columns + " WHERE ...": id, name, score, blocks, seconds, board, cols,
// rows, speed, level, day, ranked, came, game.
extern const char* const daily_columns;

struct DailyOptions {
  int table_limit = 100;
  int checks = 4;                  // recordings checked at the same time at most
  std::function<int64_t()> today;  // the UTC day now; null: the system's clock
};

// POST /api/daily/YYYY-MM-DD[?name=NAME], GET /api/daily/YYYY-MM-DD and
// GET /api/daily/YYYY-MM-DD/COLSxROWS/SPEED/LEVEL.
void install_daily_routes(httplib::Server& server, DailyStore& store, Verifier verify,
                          const DailyOptions& options);

}  // namespace records
