// The tables of the day in SQLite: a connection of their own to the store's file, shared
// under a lock, write-ahead and synced on every commit as the store is.
#include <sqlite3.h>

#include <mutex>

#include "records/daily.h"
#include "records/sqlite_db.h"

namespace records {
namespace {

// Owns the connection and closes it at the end. The public calls of DailyStore take lock_; the
// private helpers and exec() do not, and rely on the caller holding it, since locking a std::mutex
// twice on one thread is not allowed.
class DailySqlite final : public DailyStore {
 public:
  explicit DailySqlite(sqlite3* db) : db_(db) {}
  ~DailySqlite() override { sqlite3_close(db_); }

  void exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      // Copied before the free, because SQLite allocated the message and the throw leaves no later
      // chance to release it.
      std::string text = message ? message : "unknown error";
      sqlite3_free(message);
      throw StoreError("sqlite: " + text);
    }
  }

  std::vector<DailyGame> add(const std::string& recording, int64_t day, bool ranked,
                             const std::vector<Entry>& games, bool* created) override {
    std::lock_guard<std::mutex> hold(lock_);
    // Takes the write lock at the start, so no other connection can add a game between the look-up
    // and the insert below.
    exec("BEGIN IMMEDIATE");
    try {
      int64_t id = 0;
      *created = false;
      std::vector<DailyGame> result;
      for (const Entry& g : games) {
        std::vector<DailyGame> kept = game_of(day, g.game);
        if (kept.empty()) {
          // The recording is stored for the first new game and its id reused for the others; if
          // every game is already kept, it is not stored at all.
          if (id == 0) id = recording_id(recording);
          // The list binds parameters 1 to 13 by position. The zeros at 4 and 5 only hold the
          // places of came and name, which the text binds below replace before the statement runs;
          // 14 is bound as text alone.
          Query put(*this,
                    "INSERT INTO daily_games (recording, day, ranked, came, name, score, blocks, "
                    "seconds, board, cols, rows, speed, level, game) "
                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {id, day, ranked, 0, 0, g.score, g.blocks, g.seconds, g.board, g.cols, g.rows,
                     g.speed, g.level});
          put.bind_text(4, utc_now());
          put.bind_text(5, g.name);
          put.bind_text(14, g.game);
          put.step();
          *created = true;
          kept = game_of(day, g.game);
        }
        result.insert(result.end(), kept.begin(), kept.end());
      }
      // Inside the try, so that a failed commit is rolled back too and the connection is free for
      // the next BEGIN.
      exec("COMMIT");
      return result;
    } catch (...) {
      // Calls SQLite directly because exec() would throw if the rollback failed, and that error
      // would replace the one being passed on.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  std::vector<DailyGame> table(int64_t day, const Table& t, int limit) override {
    std::lock_guard<std::mutex> hold(lock_);
    return games_where(
        " WHERE day = ? AND ranked = 1 AND cols = ? AND rows = ? AND speed = ? AND level = ?"
        " ORDER BY score DESC, id LIMIT ?",
        {day, t.cols, t.rows, t.speed, t.level, limit});
  }

  std::vector<Table> tables(int64_t day) override {
    std::lock_guard<std::mutex> hold(lock_);
    // Declared after the lock, so the statement is finalized before the lock is released.
    Query q(*this,
            "SELECT cols, rows, speed, level, count(*) FROM daily_games WHERE day = ? AND "
            "ranked = 1 GROUP BY cols, rows, speed, level ORDER BY cols, rows, level, speed",
            {day});
    std::vector<Table> result;
    while (q.step())
      result.push_back({int(q.integer(0)), int(q.integer(1)), int(q.integer(2)), int(q.integer(3)),
                        q.integer(4)});
    return result;
  }

 private:
  // A statement with its integers bound from the first parameter on.
  class Query {
   public:
    // Parameters beyond the given values stay NULL until bind_text or bind_blob sets them. SQLite
    // counts parameters from 1, but result columns from 0.
    Query(DailySqlite& store, const std::string& sql, std::initializer_list<int64_t> values)
        : db_(store.db_) {
      if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) fail();
      int i = 0;
      for (int64_t v : values)
        if (sqlite3_bind_int64(s_, ++i, v) != SQLITE_OK) fail();
    }
    ~Query() { sqlite3_finalize(s_); }
    // A copy would finalize the same statement twice.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;
    void bind_text(int i, const std::string& v) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so a temporary such as the result of
      // utc_now() may be passed.
      if (sqlite3_bind_text64(s_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8) !=
          SQLITE_OK)
        fail();
    }
    void bind_blob(int i, const std::string& v) {
      if (sqlite3_bind_blob64(s_, i, v.data(), v.size(), SQLITE_TRANSIENT) != SQLITE_OK) fail();
    }
    // True with a row to read, false when the statement is done. Any other result throws, so a
    // failed insert cannot pass for a finished one.
    bool step() {
      int rc = sqlite3_step(s_);
      if (rc == SQLITE_ROW) return true;
      if (rc != SQLITE_DONE) fail();
      return false;
    }
    int64_t integer(int i) { return sqlite3_column_int64(s_, i); }
    std::string text(int i) {
      // Serves text and blobs alike. The pointer is null for NULL and for a blob of no bytes, and
      // both give an empty string; the explicit length keeps zero bytes inside a recording.
      auto p = static_cast<const char*>(sqlite3_column_blob(s_, i));
      return p ? std::string(p, size_t(sqlite3_column_bytes(s_, i))) : std::string();
    }

   private:
    // sqlite3_errmsg tells of the connection's latest call, so this must directly follow the one
    // that failed.
    [[noreturn]] void fail() { throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_)); }
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
  };

  // The id of the recording, stored now if it is not yet.
  int64_t recording_id(const std::string& recording) {
    int64_t key = int64_t(recording_key(recording));
    Query find(*this, "SELECT id, body FROM daily_recordings WHERE key = ?", {key});
    // Different recordings may share a key, so only an equal body counts as the same recording.
    while (find.step())
      if (find.text(1) == recording) return find.integer(0);
    Query put(*this, "INSERT INTO daily_recordings (key, body) VALUES (?, ?)", {key});
    put.bind_blob(2, recording);
    put.step();
    // The rowid is the id, as the column is INTEGER PRIMARY KEY, and with lock_ held no other
    // insert on this connection can come between.
    return sqlite3_last_insert_rowid(db_);
  }

  // Gives one game or none, as the unique index on (day, game) allows no second row; add() takes
  // an empty result to mean that the game is new.
  std::vector<DailyGame> game_of(int64_t day, const std::string& game) {
    Query q(*this, std::string("SELECT ") + daily_columns + " WHERE day = ? AND game = ?", {day});
    q.bind_text(2, game);
    return read(q);
  }

  // The condition is appended straight after the table name, so it must start with a space, and
  // the values must follow the order of its question marks.
  std::vector<DailyGame> games_where(const std::string& where,
                                     std::initializer_list<int64_t> values) {
    Query q(*this, std::string("SELECT ") + daily_columns + where, values);
    return read(q);
  }

  // Reads by position in the order of daily_columns, narrowing SQLite's 64-bit integers to the
  // fields' types.
  std::vector<DailyGame> read(Query& q) {
    std::vector<DailyGame> result;
    while (q.step()) {
      DailyGame d;
      d.id = q.integer(0);
      d.game.name = q.text(1);
      d.game.score = int32_t(q.integer(2));
      d.game.blocks = int16_t(q.integer(3));
      d.game.seconds = int16_t(q.integer(4));
      d.game.board = int16_t(q.integer(5));
      d.game.cols = int(q.integer(6));
      d.game.rows = int(q.integer(7));
      d.game.speed = int(q.integer(8));
      d.game.level = int(q.integer(9));
      d.day = q.integer(10);
      d.ranked = q.integer(11) != 0;
      d.came = q.text(12);
      d.game.game = q.text(13);
      result.push_back(d);
    }
    return result;
  }

  sqlite3* db_;
  std::mutex lock_;
};

}  // namespace

// On success the new object takes over the connection; on failure the result is null, with the
// reason left to open_sqlite_db.
std::unique_ptr<DailyStore> open_daily_sqlite(const std::string& file, std::string* error) {
  sqlite3* db = open_sqlite_db(file, daily_schema("INTEGER", "BLOB"), error);
  return db ? std::make_unique<DailySqlite>(db) : nullptr;
}

}  // namespace records
