/*
 * Holds what does not depend on one database: the choice of store by the form of its address, the
 * shared SQL, and the key and time saved with a recording. The SQL text and the code that reads
 * its rows by position must change together.
 */
#include "records/store.h"

#include <ctime>

#include "record/recording.h"
#include "records/sql.h"

namespace records {

std::unique_ptr<Store> open_store(const std::string& db, std::string* error) {
  // rfind from position 0 matches only at the start, so a file path with such text further on
  // still opens SQLite.
  for (const char* scheme : {"postgresql://", "postgres://"})
    if (db.rfind(scheme, 0) == 0) return open_postgres(db, error);
  return open_sqlite(db, error);
}

// recordings comes first because entries refers to it. Every statement has IF NOT EXISTS, so
// running it at each start leaves existing tables as they are.
std::string schema(const std::string& id, const std::string& bytes) {
  return "CREATE TABLE IF NOT EXISTS recordings (\n"
         "  id " +
         id +
         " PRIMARY KEY,\n"
         "  key BIGINT NOT NULL,\n"
         "  body " +
         bytes +
         " NOT NULL,\n"
         "  came TEXT NOT NULL\n"
         ");\n"
         "CREATE INDEX IF NOT EXISTS recordings_key ON recordings (key);\n"
         "CREATE TABLE IF NOT EXISTS entries (\n"
         "  id " +
         id +
         " PRIMARY KEY,\n"
         "  recording BIGINT NOT NULL REFERENCES recordings (id),\n"
         "  name TEXT NOT NULL,\n"
         "  score INTEGER NOT NULL,\n"
         "  blocks SMALLINT NOT NULL,\n"
         "  seconds SMALLINT NOT NULL,\n"
         "  board SMALLINT NOT NULL,\n"
         "  cols INTEGER NOT NULL,\n"
         "  rows INTEGER NOT NULL,\n"
         "  speed INTEGER NOT NULL,\n"
         "  level INTEGER NOT NULL,\n"
         "  game TEXT\n"
         ");\n"
         "CREATE INDEX IF NOT EXISTS entries_table ON entries "
         "(cols, rows, speed, level, score DESC, id);\n"
         "CREATE INDEX IF NOT EXISTS entries_recording ON entries (recording);\n"
         "CREATE UNIQUE INDEX IF NOT EXISTS entries_game ON entries (game);\n";
}

// Ends with its FROM and JOIN, so a caller adds only the WHERE, with e for the entry.
const char* const entry_columns =
    "e.id, e.name, e.score, e.blocks, e.seconds, e.board, e.cols, e.rows, e.speed, e.level, "
    "r.came FROM entries e JOIN recordings r ON r.id = e.recording";

uint64_t recording_key(const std::string& recording) {
  return host::hash_of(recording.data(), recording.size());
}

std::string utc_now() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  // gmtime_r fills the caller's own tm, so threads do not share a buffer.
  gmtime_r(&now, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return text;
}

}  // namespace records
