/*
 * Opens a database file and sets up its connection, handing the caller an open handle to close or
 * nothing at all.
 */
#include "records/sqlite_db.h"

namespace records {

sqlite3* open_sqlite_db(const std::string& file, const std::string& schema, std::string* error) {
  sqlite3* db = nullptr;
  int rc =
      sqlite3_open_v2(file.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
  if (rc == SQLITE_OK) {
    // Waits up to 10 seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db, 10000);
    std::string setup =
        "PRAGMA journal_mode = WAL;\nPRAGMA synchronous = FULL;\n"
        "PRAGMA foreign_keys = ON;\n" +
        schema;
    char* message = nullptr;
    if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return db;
    *error = file + ": sqlite: " + (message ? message : "unknown error");
    sqlite3_free(message);
  } else {
    *error = file + ": " + (db ? sqlite3_errmsg(db) : "cannot open");
  }
  // A failed open can still leave a handle to release; closing null does nothing.
  sqlite3_close(db);
  return nullptr;
}

}  // namespace records
