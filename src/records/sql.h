// The SQL that both stores share: the schema, with the types that differ given, and the
// columns of an entry as the stores read them back.
#pragma once

#include <string>

namespace records {

// The tables and indexes; id: the type of an id that the database numbers itself, bytes:
// that of a recording's body.
std::string schema(const std::string& id, const std::string& bytes);

// "SELECT " + entry_columns + " WHERE ...": id, name, score, blocks, seconds, board, cols,
// rows, speed, level, came.
extern const char* const entry_columns;

}  // namespace records
