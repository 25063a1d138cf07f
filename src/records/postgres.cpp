// The PostgreSQL store: a few connections shared by the server's threads. Each write is one
// transaction; the recording's key is locked for it, so that the same recording sent twice
// at once is stored once.
#include <condition_variable>
#include <mutex>
#include <pqxx/pqxx>

#include "records/sql.h"
#include "records/store.h"

namespace records {
namespace {

// Reads by position, so the select list in entry_columns must keep this order: id, name, score,
// blocks, seconds, board, cols, rows, speed, level, came. The listed mark is not a column; add()
// sets it.
Stored stored(const pqxx::row& row) {
  Stored s;
  s.id = row[0].as<int64_t>();
  s.entry.name = row[1].as<std::string>();
  s.entry.score = row[2].as<int32_t>();
  s.entry.blocks = row[3].as<int16_t>();
  s.entry.seconds = row[4].as<int16_t>();
  s.entry.board = row[5].as<int16_t>();
  s.entry.cols = row[6].as<int>();
  s.entry.rows = row[7].as<int>();
  s.entry.speed = row[8].as<int>();
  s.entry.level = row[9].as<int>();
  s.came = row[10].as<std::string>();
  return s;
}

// Each public method runs its queries through with(), in a transaction that ends before the
// connection goes back. With eight connections, a ninth caller at the same time waits. A function
// given to with() must not call with() again: if all connections were held by such callers, none
// would be freed.
class PostgresStore : public Store {
  static constexpr int connections = 8;

  // Runs f on an idle connection; a database error becomes a StoreError, and a broken
  // connection is made again for the next call.
  template <typename F>
  auto with(F f) {
    std::unique_ptr<pqxx::connection> c;
    {
      std::unique_lock<std::mutex> hold(lock_);
      // The wait lets go of lock_ while it sleeps. The lock is held only to take or return a
      // connection, not while f runs.
      freed_.wait(hold, [&] { return !idle_.empty(); });
      c = std::move(idle_.back());
      idle_.pop_back();
    }
    auto give_back = [&] {
      std::lock_guard<std::mutex> hold(lock_);
      idle_.push_back(std::move(c));
      freed_.notify_one();
    };
    try {
      // The result is kept in a variable so that the connection can be returned first; f therefore
      // has to return a value, not void.
      auto result = f(*c);
      give_back();
      return result;
    } catch (const std::exception& e) {
      std::string what = e.what();
      // The failed call is not repeated, its caller gets the StoreError. If connecting again fails
      // too, c still holds the old closed connection, and that goes back to the pool: the count
      // stays at eight and the next call to draw it tries again.
      if (!c->is_open()) {
        try {
          c = std::make_unique<pqxx::connection>(uri_);
        } catch (const std::exception&) {
        }
      }
      give_back();
      throw StoreError("postgresql: " + what);
    }
  }

 public:
  // Connects all eight at once and throws when any of them fails; open_postgres turns that into
  // its error text.
  explicit PostgresStore(const std::string& uri) : uri_(uri) {
    for (int i = 0; i < connections; ++i) idle_.push_back(std::make_unique<pqxx::connection>(uri));
    pqxx::work w(*idle_[0]);
    w.exec("SELECT pg_advisory_xact_lock(0)");  // one server makes the schema at a time
    // Comes before the schema so that an entries table without the game column has it by then. On
    // a new database there is no such table and the statement does nothing.
    w.exec("ALTER TABLE IF EXISTS entries ADD COLUMN IF NOT EXISTS game TEXT");
    w.exec(schema("BIGSERIAL", "BYTEA"));
    w.commit();
  }

  std::optional<std::vector<Stored>> find(const std::string& recording) override {
    return with([&](pqxx::connection& c) -> std::optional<std::vector<Stored>> {
      pqxx::read_transaction r(c);
      int64_t id = stored_id(r, recording);
      if (id == 0) return std::nullopt;
      return entries_of(r, id);
    });
  }

  // Stores the recording and its entries together or not at all: a throw anywhere in between
  // leaves w uncommitted, and its destructor rolls back.
  Added add(const std::string& recording, const std::vector<Entry>& entries) override {
    return with([&](pqxx::connection& c) {
      pqxx::work w(c);
      int64_t key = int64_t(recording_key(recording));
      // Held until the transaction ends. A second sender of the same bytes waits here, and its
      // stored_id below then sees the first one's committed row. Different recordings that share a
      // key merely wait for each other.
      w.exec_params("SELECT pg_advisory_xact_lock($1)", key);
      Added added;
      int64_t id = stored_id(w, recording);
      added.before = id != 0;
      if (added.before) {
        added.entries = entries_of(w, id);
        return added;
      }
      id = w.exec_params1(
                "INSERT INTO recordings (key, body, came) VALUES ($1, $2, $3) "
                "RETURNING id",
                key, pqxx::binarystring(recording), utc_now())[0]
               .as<int64_t>();
      for (const Entry& e : entries) {
        // A game another submission is storing at this moment waits for it here.
        pqxx::result made = w.exec_params(
            "INSERT INTO entries (recording, name, score, blocks, seconds, board, cols, rows, "
            "speed, level, game) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11) "
            "ON CONFLICT (game) DO NOTHING RETURNING id",
            id, e.name, e.score, e.blocks, e.seconds, e.board, e.cols, e.rows, e.speed, e.level,
            e.game.empty() ? std::optional<std::string>() : std::optional<std::string>(e.game));
        // No returned id means the game is already listed, so the existing entry is fetched by its
        // game. An entry with an empty game is stored with NULL, which conflicts with nothing in a
        // unique index, and so gets a new row.
        pqxx::result got =
            made.empty()
                ? w.exec_params(std::string("SELECT ") + entry_columns + " WHERE e.game = $1",
                                e.game)
                : w.exec_params(std::string("SELECT ") + entry_columns + " WHERE e.id = $1",
                                made[0][0].as<int64_t>());
        if (got.empty()) throw StoreError("postgresql: a listed game has no entry");
        added.entries.push_back(stored(got[0]));
        added.entries.back().listed = made.empty();
      }
      // Without the commit the recordings row inserted above is undone as well, while the caller
      // still gets the entries that were found.
      if (added.created()) w.commit();
      return added;
    });
  }

  std::optional<Stored> entry(int64_t id) override {
    return with([&](pqxx::connection& c) -> std::optional<Stored> {
      pqxx::read_transaction r(c);
      pqxx::result got =
          r.exec_params(std::string("SELECT ") + entry_columns + " WHERE e.id = $1", id);
      if (got.empty()) return std::nullopt;
      return stored(got[0]);
    });
  }

  // Equal scores are ordered by id, the earlier entry first. ranks() in the server counts on the
  // descending scores.
  std::vector<Stored> table(const Table& t, int limit) override {
    return with([&](pqxx::connection& c) {
      pqxx::read_transaction r(c);
      std::vector<Stored> result;
      for (const auto& row :
           r.exec_params(std::string("SELECT ") + entry_columns +
                             " WHERE e.cols = $1 AND e.rows = $2 AND e.speed = $3 AND "
                             "e.level = $4 ORDER BY e.score DESC, e.id LIMIT $5",
                         t.cols, t.rows, t.speed, t.level, limit))
        result.push_back(stored(row));
      return result;
    });
  }

  // Built from the entries themselves, so a table nobody has an entry in does not appear. Level
  // sorts before speed, though speed comes first in the fields.
  std::vector<Table> tables() override {
    return with([&](pqxx::connection& c) {
      pqxx::read_transaction r(c);
      std::vector<Table> result;
      for (const auto& row : r.exec("SELECT cols, rows, speed, level, count(*) FROM entries "
                                    "GROUP BY cols, rows, speed, level "
                                    "ORDER BY cols, rows, level, speed"))
        result.push_back({row[0].as<int>(), row[1].as<int>(), row[2].as<int>(), row[3].as<int>(),
                          row[4].as<int64_t>()});
      return result;
    });
  }

  // Takes the id of an entry, not of a recording: two entries made by one recording give the same
  // bytes.
  std::optional<std::string> recording(int64_t id) override {
    return with([&](pqxx::connection& c) -> std::optional<std::string> {
      pqxx::read_transaction r(c);
      pqxx::result got = r.exec_params(
          "SELECT r.body FROM recordings r JOIN entries e ON e.recording = r.id WHERE e.id = $1",
          id);
      if (got.empty()) return std::nullopt;
      return pqxx::binarystring(got[0][0]).str();
    });
  }

  // Selects from recordings, so it fails on a missing table as well as on a lost connection. It
  // goes through with(), so a probe also renews a broken connection.
  std::string ready() override {
    try {
      return with([](pqxx::connection& c) {
        pqxx::nontransaction n(c);
        n.exec("SELECT count(*) FROM recordings WHERE id = 0");
        return std::string();
      });
    } catch (const StoreError& e) {
      return e.what();
    }
  }

  std::string check() override {
    return with([&](pqxx::connection& c) {
      pqxx::read_transaction r(c);
      int64_t orphans = r.exec(
                             "SELECT count(*) FROM entries e LEFT JOIN recordings r "
                             "ON r.id = e.recording WHERE r.id IS NULL")[0][0]
                            .as<int64_t>();
      return std::string(orphans ? "entries without a recording\n" : "");
    });
  }

  // The id of the recording stored with these bytes; 0 for none.
  static int64_t stored_id(pqxx::transaction_base& t, const std::string& recording) {
    for (const auto& row : t.exec_params("SELECT id, body FROM recordings WHERE key = $1",
                                         int64_t(recording_key(recording))))
      if (pqxx::binarystring(row[1]).str() == recording) return row[0].as<int64_t>();
    return 0;
  }
  static std::vector<Stored> entries_of(pqxx::transaction_base& t, int64_t recording) {
    std::vector<Stored> result;
    for (const auto& row : t.exec_params(
             std::string("SELECT ") + entry_columns + " WHERE e.recording = $1 ORDER BY e.id",
             recording))
      result.push_back(stored(row));
    return result;
  }

  std::string uri_;
  std::mutex lock_;
  std::condition_variable freed_;
  // Guarded by lock_. A connection in use is absent from here and owned by the with() call that
  // took it.
  std::vector<std::unique_ptr<pqxx::connection>> idle_;
};

}  // namespace

std::unique_ptr<Store> open_postgres(const std::string& uri, std::string* error) {
  try {
    return std::make_unique<PostgresStore>(uri);
  } catch (const std::exception& e) {
    *error = std::string("postgresql: ") + e.what();
    return nullptr;
  }
}

}  // namespace records
