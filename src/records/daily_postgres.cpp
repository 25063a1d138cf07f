// The tables of the day in PostgreSQL: a connection of their own, one call at a time; each
// write one transaction, the recording's key locked for it as the store locks it.
#include <mutex>
#include <pqxx/pqxx>

#include "records/daily.h"

namespace records {
namespace {

// Reads by position, in the order of daily_columns. as<>() throws on NULL, which the schema's NOT
// NULL columns rule out.
DailyGame daily_game(const pqxx::row& row) {
  DailyGame d;
  d.id = row[0].as<int64_t>();
  d.game.name = row[1].as<std::string>();
  d.game.score = row[2].as<int32_t>();
  d.game.blocks = row[3].as<int16_t>();
  d.game.seconds = row[4].as<int16_t>();
  d.game.board = row[5].as<int16_t>();
  d.game.cols = row[6].as<int>();
  d.game.rows = row[7].as<int>();
  d.game.speed = row[8].as<int>();
  d.game.level = row[9].as<int>();
  d.day = row[10].as<int64_t>();
  d.ranked = row[11].as<int>() != 0;
  d.came = row[12].as<std::string>();
  d.game.game = row[13].as<std::string>();
  return d;
}

std::vector<DailyGame> daily_games(const pqxx::result& rows) {
  std::vector<DailyGame> result;
  for (const auto& row : rows) result.push_back(daily_game(row));
  return result;
}

// One connection serves all callers. The public calls go through with(), which holds the lock for
// the whole transaction, as a connection can run just one at a time.
class DailyPostgres final : public DailyStore {
  // Runs f on the connection; a database error becomes a StoreError, and a broken
  // connection is made again for the next call.
  template <typename F>
  auto with(F f) {
    std::lock_guard<std::mutex> hold(lock_);
    try {
      // A transaction that f began is destroyed while the exception unwinds, so it is rolled back
      // before the handler below may replace the connection.
      return f(*c_);
    } catch (const std::exception& e) {
      std::string what = e.what();
      if (!c_->is_open()) {
        try {
          // If this fails too, the closed connection stays in place, and the next call fails and
          // tries again. The call that met the error is not repeated; its caller gets the
          // StoreError.
          c_ = std::make_unique<pqxx::connection>(uri_);
        } catch (const std::exception&) {
        }
      }
      throw StoreError("postgresql: " + what);
    }
  }

 public:
  explicit DailyPostgres(const std::string& uri)
      : uri_(uri), c_(std::make_unique<pqxx::connection>(uri)) {
    pqxx::work w(*c_);
    // IF NOT EXISTS alone does not keep two sessions from clashing when they create the same table
    // at once. The lock ends with the transaction.
    w.exec("SELECT pg_advisory_xact_lock(0)");  // one server makes the schema at a time
    w.exec(daily_schema("BIGSERIAL", "BYTEA"));
    w.commit();
  }

  std::vector<DailyGame> add(const std::string& recording, int64_t day, bool ranked,
                             const std::vector<Entry>& games, bool* created) override {
    return with([&](pqxx::connection& c) {
      pqxx::work w(c);
      // Without the lock, two connections could both find a game missing, and the second insert
      // would break the unique index on (day, game). Commit or rollback releases it.
      w.exec_params("SELECT pg_advisory_xact_lock($1)", day);  // one add to a day at a time
      // 0 means that the recording has not been looked up in this call; BIGSERIAL ids start at 1.
      int64_t id = 0;
      *created = false;
      std::vector<DailyGame> result;
      const std::string game_of =
          std::string("SELECT ") + daily_columns + " WHERE day = $1 AND game = $2";
      for (const Entry& g : games) {
        // The query sees this transaction's own inserts, so a game listed twice is inserted once
        // and returned twice.
        auto kept = daily_games(w.exec_params(game_of, day, g.game));
        if (kept.empty()) {
          // Left until a game proves new, so a recording that brings nothing new is not stored.
          if (id == 0) id = recording_id(w, recording);
          w.exec_params(
              "INSERT INTO daily_games (recording, day, ranked, came, name, score, blocks, "
              "seconds, board, cols, rows, speed, level, game) "
              "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14)",
              id, day, int(ranked), utc_now(), g.name, g.score, g.blocks, g.seconds, g.board,
              g.cols, g.rows, g.speed, g.level, g.game);
          *created = true;
          // Read back to return the id the database gave and the row as stored.
          kept = daily_games(w.exec_params(game_of, day, g.game));
        }
        result.insert(result.end(), kept.begin(), kept.end());
      }
      // The recording and its games become visible together; an exception before this point leaves
      // neither.
      w.commit();
      return result;
    });
  }

  std::vector<DailyGame> table(int64_t day, const Table& t, int limit) override {
    return with([&](pqxx::connection& c) {
      pqxx::read_transaction r(c);
      // The rows are copied into DailyGame values before the transaction ends. A lower id was
      // inserted earlier, which settles equal scores.
      return daily_games(r.exec_params(
          std::string("SELECT ") + daily_columns +
              " WHERE day = $1 AND ranked = 1 AND cols = $2 AND rows = $3 AND speed = $4 AND "
              "level = $5 ORDER BY score DESC, id LIMIT $6",
          day, t.cols, t.rows, t.speed, t.level, limit));
    });
  }

  std::vector<Table> tables(int64_t day) override {
    return with([&](pqxx::connection& c) {
      pqxx::read_transaction r(c);
      std::vector<Table> result;
      // The columns are selected in the order of Table's fields, but the list is sorted by level
      // before speed.
      for (const auto& row : r.exec_params(
               "SELECT cols, rows, speed, level, count(*) FROM daily_games WHERE day = $1 AND "
               "ranked = 1 GROUP BY cols, rows, speed, level ORDER BY cols, rows, level, speed",
               day))
        result.push_back({row[0].as<int>(), row[1].as<int>(), row[2].as<int>(), row[3].as<int>(),
                          row[4].as<int64_t>()});
      return result;
    });
  }

 private:
  // The id of the recording, stored now if it is not yet.
  static int64_t recording_id(pqxx::work& w, const std::string& recording) {
    // The key only narrows the search and is compared for equality, so a value that turns negative
    // in the cast to BIGINT does no harm.
    int64_t key = int64_t(recording_key(recording));
    for (const auto& row :
         w.exec_params("SELECT id, body FROM daily_recordings WHERE key = $1", key))
      if (pqxx::binarystring(row[1]).str() == recording) return row[0].as<int64_t>();
    // exec_params1 throws unless exactly one row comes back, and RETURNING gives that row the new
    // id.
    return w
        .exec_params1("INSERT INTO daily_recordings (key, body) VALUES ($1, $2) RETURNING id", key,
                      pqxx::binarystring(recording))[0]
        .as<int64_t>();
  }

  // Kept to connect again after the connection breaks.
  std::string uri_;
  std::mutex lock_;
  std::unique_ptr<pqxx::connection> c_;
};

}  // namespace

// The constructor both connects and makes the schema, so a failure of either ends up in *error
// with a null result.
std::unique_ptr<DailyStore> open_daily_postgres(const std::string& uri, std::string* error) {
  try {
    return std::make_unique<DailyPostgres>(uri);
  } catch (const std::exception& e) {
    *error = std::string("postgresql: ") + e.what();
    return nullptr;
  }
}

}  // namespace records
