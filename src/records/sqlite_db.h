// An SQLite database file as the records server's stores use it.
#pragma once

#include <sqlite3.h>

#include <string>

namespace records {

// file opened, made when missing, with a write-ahead journal synced at every commit,
// foreign keys on and schema (SQL, which may be empty) made; null with the reason in *error.
sqlite3* open_sqlite_db(const std::string& file, const std::string& schema, std::string* error);

}  // namespace records
