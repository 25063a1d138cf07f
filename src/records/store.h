// Where the records server keeps what it accepted: the entries, the recording that made
// them and when it came, behind one small interface over SQLite or PostgreSQL.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace records {

// One high-score entry as a verified recording made it.
struct Entry {
  std::string name;  // the game's own: 10 characters, trailing spaces kept
  int32_t score = 0;
  int16_t blocks = 0, seconds = 0, board = 0;
  int cols = 0, rows = 0;    // the board's size
  int speed = 0, level = 0;  // 0 to 2, as the game counts them
  std::string game;          // the identity of the game that made it; listed once
};

struct Stored {
  int64_t id = 0;  // of the entry; its recording is served under the same id
  Entry entry;
  std::string came;     // when its recording came, UTC, "YYYY-MM-DDTHH:MM:SSZ"
  bool listed = false;  // an entry of another recording that holds the game given
};

// What adding a recording did.
struct Added {
  bool before = false;  // the recording was stored already; entries are those it made
  // Else, for each entry given in order: the one stored now, or (listed) the one of another
  // recording that holds its game. When every game was listed, nothing was stored.
  std::vector<Stored> entries;
  bool created() const {
    for (const Stored& s : entries)
      if (!s.listed && !before) return true;
    return false;
  }
};

// One table: a board size, speed and level.
struct Table {
  int cols = 0, rows = 0, speed = 0, level = 0;
  int64_t entries = 0;
};

class Store {
 public:
  virtual ~Store() = default;
  // The entries of a recording stored already; nullopt when it is not.
  virtual std::optional<std::vector<Stored>> find(const std::string& recording) = 0;
  // In one transaction: the recording and those of its entries whose game no entry holds
  // yet (a unique index on the game decides between submissions at the same moment),
  // unless the same recording is stored already.
  virtual Added add(const std::string& recording, const std::vector<Entry>& entries) = 0;
  // One entry by its id.
  virtual std::optional<Stored> entry(int64_t id) = 0;
  // The entries of one table, best first (on equal scores the one that came first), at
  // most limit of them.
  virtual std::vector<Stored> table(const Table& which, int limit) = 0;
  // Every table that has an entry.
  virtual std::vector<Table> tables() = 0;
  virtual std::optional<std::string> recording(int64_t id) = 0;
  // Whether the database answers: empty when it does, else why not.
  virtual std::string ready() = 0;
  // Whether the store is sound (tests after a crash): empty when it is, else what is wrong.
  virtual std::string check() = 0;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL; anything else is an SQLite file,
// made when missing. Null with the reason in *error. Every store can be used from many
// threads at once. Throws nothing; a Store's calls throw StoreError.
std::unique_ptr<Store> open_store(const std::string& db, std::string* error);
std::unique_ptr<Store> open_sqlite(const std::string& file, std::string* error);
std::unique_ptr<Store> open_postgres(const std::string& uri, std::string* error);

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The key under which a recording is found again: a hash of its bytes (equal recordings
// are then compared whole, so a collision never merges two).
uint64_t recording_key(const std::string& recording);
std::string utc_now();

}  // namespace records
