// The SQLite store: one file, one connection shared under a lock. The journal is
// write-ahead and every commit is synced, so a killed server keeps every acknowledged
// write and the file stays sound.
#include <sqlite3.h>

#include <mutex>

#include "records/sql.h"
#include "records/sqlite_db.h"
#include "records/store.h"

namespace records {
namespace {

// Keeps recordings and their entries behind one SQLite connection. The calls of the Store
// interface take the lock, run their SQL through a Statement and copy the rows into plain values
// before the lock goes. The private helpers expect the lock to be held and do not take it, as the
// mutex is not recursive. A failing SQLite call becomes a StoreError, which add passes on after a
// rollback and ready turns into its answer. open_sqlite brings the tables up to date before it
// hands the store out.
class Statement {
 public:
  // A failed prepare leaves s_ null, so throwing here, where the destructor does not run, leaks no
  // statement.
  Statement(sqlite3* db, const std::string& sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK) fail();
  }
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, int64_t v) {
    if (sqlite3_bind_int64(s_, i, v) != SQLITE_OK) fail();
    return *this;
  }
  // SQLite copies the bytes at once (SQLITE_TRANSIENT), so v may be a temporary. The length is
  // passed, so zero bytes inside a recording are kept.
  Statement& bind(int i, const std::string& v, bool blob = false) {
    int rc = blob ? sqlite3_bind_blob64(s_, i, v.data(), v.size(), SQLITE_TRANSIENT)
                  : sqlite3_bind_text64(s_, i, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) fail();
    return *this;
  }
  // True while there is a row.
  bool step() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) fail();
    return false;
  }
  int64_t integer(int i) { return sqlite3_column_int64(s_, i); }
  std::string text(int i) {
    // The pointer is fetched before the length, the order SQLite asks for. It is null for NULL and
    // for a zero-length blob; both become an empty string.
    auto p = static_cast<const char*>(sqlite3_column_blob(s_, i));
    return p ? std::string(p, size_t(sqlite3_column_bytes(s_, i))) : std::string();
  }
  // The positions are those of entry_columns, so a change there needs one here. game is not among
  // them and stays empty.
  Stored stored() {
    Stored s;
    s.id = integer(0);
    s.entry.name = text(1);
    s.entry.score = int32_t(integer(2));
    s.entry.blocks = int16_t(integer(3));
    s.entry.seconds = int16_t(integer(4));
    s.entry.board = int16_t(integer(5));
    s.entry.cols = int(integer(6));
    s.entry.rows = int(integer(7));
    s.entry.speed = int(integer(8));
    s.entry.level = int(integer(9));
    s.came = text(10);
    return s;
  }

 private:
  [[noreturn]] void fail() { throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_)); }
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

class SqliteStore : public Store {
 public:
  explicit SqliteStore(sqlite3* db) : db_(db) {}
  ~SqliteStore() override { sqlite3_close(db_); }

  // Takes no lock: add calls it with the lock held, open_sqlite before the store is shared.
  void exec(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message ? message : "unknown error";
      sqlite3_free(message);
      throw StoreError("sqlite: " + text);
    }
  }

  std::optional<std::vector<Stored>> find(const std::string& recording) override {
    std::lock_guard<std::mutex> hold(lock_);
    int64_t id = stored_id(recording);
    if (id == 0) return std::nullopt;
    return entries_of(id);
  }

  Added add(const std::string& recording, const std::vector<Entry>& entries) override {
    std::lock_guard<std::mutex> hold(lock_);
    // IMMEDIATE takes the write lock before stored_id looks, so no other connection can store the
    // same recording between the look and the insert. It stands outside the try because a failed
    // BEGIN leaves nothing to roll back.
    exec("BEGIN IMMEDIATE");
    try {
      Added added;
      int64_t id = stored_id(recording);
      added.before = id != 0;
      if (added.before) {
        added.entries = entries_of(id);
      } else {
        Statement put(db_, "INSERT INTO recordings (key, body, came) VALUES (?, ?, ?)");
        // Keys from 2^63 up are stored as negative numbers; stored_id casts the same way, so they
        // still match.
        put.bind(1, int64_t(recording_key(recording))).bind(2, recording, true);
        put.bind(3, utc_now()).step();
        id = sqlite3_last_insert_rowid(db_);
        for (const Entry& e : entries) {
          Statement entry(db_,
                          "INSERT INTO entries (recording, name, score, blocks, seconds, board, "
                          "cols, rows, speed, level, game) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                          "?, ?) ON CONFLICT (game) DO NOTHING RETURNING id");
          entry.bind(1, id).bind(2, e.name).bind(3, e.score).bind(4, e.blocks);
          entry.bind(5, e.seconds).bind(6, e.board).bind(7, e.cols).bind(8, e.rows);
          entry.bind(9, e.speed).bind(10, e.level);
          // An empty game stays unbound and so NULL, which does not conflict with other NULLs in
          // the unique index.
          if (!e.game.empty()) entry.bind(11, e.game);
          // A row comes back only if the insert took place; on a conflict the entry that holds the
          // game is read instead.
          if (entry.step()) {
            int64_t made = entry.integer(0);
            entry.step();
            added.entries.push_back(*lookup(made));
          } else {
            Statement holder(db_, std::string("SELECT ") + entry_columns + " WHERE e.game = ?");
            holder.bind(1, e.game);
            if (!holder.step()) throw StoreError("sqlite: a listed game has no entry");
            added.entries.push_back(holder.stored());
            added.entries.back().listed = true;
          }
        }
      }
      // With three entries of which two were listed, the recording and one new entry are
      // committed. If all were listed, the rollback also takes back the recordings row inserted
      // above; added holds copies and stays valid.
      exec(added.created() ? "COMMIT" : "ROLLBACK");
      return added;
    } catch (...) {
      // Called directly, since exec could throw and hide the first error. The result is ignored:
      // SQLite may have ended the transaction itself.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  std::optional<Stored> entry(int64_t id) override {
    std::lock_guard<std::mutex> hold(lock_);
    return lookup(id);
  }

  std::vector<Stored> table(const Table& t, int limit) override {
    std::lock_guard<std::mutex> hold(lock_);
    // Scores 900 (id 7), 1200 (id 8) and 900 (id 9) come out as ids 8, 7, 9, the order that the
    // index entries_table holds.
    Statement s(db_, std::string("SELECT ") + entry_columns +
                         " WHERE e.cols = ? AND e.rows = ? AND e.speed = ? AND e.level = ?"
                         " ORDER BY e.score DESC, e.id LIMIT ?");
    s.bind(1, t.cols).bind(2, t.rows).bind(3, t.speed).bind(4, t.level).bind(5, limit);
    std::vector<Stored> result;
    while (s.step()) result.push_back(s.stored());
    return result;
  }

  std::vector<Table> tables() override {
    std::lock_guard<std::mutex> hold(lock_);
    Statement s(db_,
                "SELECT cols, rows, speed, level, count(*) FROM entries "
                "GROUP BY cols, rows, speed, level ORDER BY cols, rows, level, speed");
    std::vector<Table> result;
    while (s.step())
      result.push_back({int(s.integer(0)), int(s.integer(1)), int(s.integer(2)), int(s.integer(3)),
                        s.integer(4)});
    return result;
  }

  std::optional<std::string> recording(int64_t id) override {
    std::lock_guard<std::mutex> hold(lock_);
    Statement s(db_,
                "SELECT r.body FROM recordings r JOIN entries e ON e.recording = r.id "
                "WHERE e.id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return s.text(0);
  }

  std::string ready() override {
    std::lock_guard<std::mutex> hold(lock_);
    try {
      // SQLite numbers ids from 1, so this is one key lookup that finds nothing, yet it fails when
      // the table is missing or cannot be read.
      Statement(db_, "SELECT count(*) FROM recordings WHERE id = 0").step();
      return "";
    } catch (const StoreError& e) {
      return e.what();
    }
  }

  std::string check() override {
    std::lock_guard<std::mutex> hold(lock_);
    Statement s(db_, "PRAGMA integrity_check");
    std::string result;
    while (s.step())
      if (s.text(0) != "ok") result += s.text(0) + "\n";
    // Asked separately, because integrity_check does not look at foreign keys.
    Statement orphans(db_,
                      "SELECT count(*) FROM entries e LEFT JOIN recordings r "
                      "ON r.id = e.recording WHERE r.id IS NULL");
    if (orphans.step() && orphans.integer(0) != 0) result += "entries without a recording\n";
    return result;
  }

 private:
  // The id of the recording stored with these bytes; 0 for none.
  int64_t stored_id(const std::string& recording) {
    // The key only narrows the search: its index is not unique, so recordings with equal hashes
    // have a row each and the bodies decide.
    Statement find(db_, "SELECT id, body FROM recordings WHERE key = ?");
    find.bind(1, int64_t(recording_key(recording)));
    while (find.step())
      if (find.text(1) == recording) return find.integer(0);
    return 0;
  }
  std::vector<Stored> entries_of(int64_t recording) {
    Statement got(db_,
                  std::string("SELECT ") + entry_columns + " WHERE e.recording = ? ORDER BY e.id");
    got.bind(1, recording);
    std::vector<Stored> result;
    while (got.step()) result.push_back(got.stored());
    return result;
  }
  // What entry does, without the lock, for add, which holds it already.
  std::optional<Stored> lookup(int64_t id) {
    Statement s(db_, std::string("SELECT ") + entry_columns + " WHERE e.id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return s.stored();
  }

  sqlite3* db_;
  std::mutex lock_;
};

}  // namespace

std::unique_ptr<Store> open_sqlite(const std::string& file, std::string* error) {
  // No schema is passed yet: its unique index on game would fail on an old entries table that
  // lacks the column.
  sqlite3* db = open_sqlite_db(file, "", error);
  if (!db) return nullptr;
  // From here the store owns db, so the failing return below closes it.
  auto store = std::make_unique<SqliteStore>(db);
  // In a new file the probe fails too, for want of the table; the ALTER then fails unheeded, and
  // schema makes entries with the column.
  try {
    // A database made before entries had their game gets the column.
    if (sqlite3_exec(db, "SELECT game FROM entries LIMIT 0", nullptr, nullptr, nullptr) ==
        SQLITE_ERROR)
      sqlite3_exec(db, "ALTER TABLE entries ADD COLUMN game TEXT", nullptr, nullptr, nullptr);
    store->exec(schema("INTEGER", "BLOB").c_str());
  } catch (const StoreError& e) {
    *error = file + ": " + e.what();
    return nullptr;
  }
  return store;
}

}  // namespace records
